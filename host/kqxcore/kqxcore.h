/*
 * The host core library, libkqxcore.so: five C functions over the host
 * installation and company. Strings are zero-terminated UTF-8; buffers belong
 * to the caller and have the fixed sizes below; every function returns 0 on
 * success and one of the KQX_ codes otherwise. The functions may be called from
 * any thread; one company is open per process, chosen by kqx_ad_initialize.
 *
 * Programs load the library at run time (dlopen / QLibrary) and resolve the
 * functions by name; the typedefs give their types.
 */
#ifndef KQXCORE_H
#define KQXCORE_H

#ifdef __cplusplus
extern "C" {
#endif

#define KQX_OK 0
#define KQX_NOT_INITIALISED 1 /* no successful kqx_ad_initialize yet */
#define KQX_NOT_DEFINED 2 /* unknown file code, section, item or module */
#define KQX_BAD_ARGUMENT 3 /* a null pointer or text that is not UTF-8 */
#define KQX_COMPANY_NOT_FOUND 4 /* no readable KQ.Ctl in the data root */
#define KQX_ACCESS_DENIED 5 /* unknown user or wrong credential */
#define KQX_TOO_LONG 6 /* the answer does not fit its buffer */
#define KQX_OPTION_DENIED 7 /* the user may not use that option */

#define KQX_CONTROL_DEF_SIZE 176
#define KQX_FILE_DEF_SIZE 263
#define KQX_SECTION_DEF_SIZE 37

/* Opens the company in dataRoot for the user. With company security on, the
 * user must exist and the credential match; with it off, any user is accepted. */
int kqx_ad_initialize(const char* dataRoot, const char* userId, const char* credential);

/* Company record, KQX_CONTROL_DEF_SIZE bytes: name 34 at 0, address line 1 34
 * at 34, address line 2 34 at 68, city 16 at 102, state 5 at 118, zip 11 at 123,
 * phone 16 at 134, fiscal start month int16 at 150, periods int16 at 152, tax id
 * 21 at 154. Texts end at their first zero byte or at their width. */
int kqx_ad_get_xc_control_def(char* buffer);

/* Folder of a file kind, KQX_FILE_DEF_SIZE bytes: bytes 0-7 the code, bytes
 * 8-262 the folder as zero-terminated text. Ledger folders and the print and
 * export folders end with '/', the "SMD" folder does not. KQX_NOT_DEFINED when
 * the company gives that kind no folder of its own. */
int kqx_ad_get_xc_file_def(const char* fileCode, char* buffer);

/* Section definition, KQX_SECTION_DEF_SIZE bytes: text 26 at 0, int16 at 26
 * (item 0: segments in use; segment items: position), int16 segment length at
 * 28, separator byte at 30 (0 = none), int16 flag at 31 (segment of digits
 * only), int16 flag at 33 (item 0: codes held in upper case), int16 at 35 (item
 * 0: stored width). Integers are little-endian. */
int kqx_ad_get_xc_section_def(int section, int item, char* buffer);

/* 0 when the user of kqx_ad_initialize may use the option of the module ("AP",
 * "JC", ...), KQX_OPTION_DENIED when not. */
int kqx_ad_xs_option_allowed(const char* module, int option);

typedef int (*kqx_ad_initialize_fn)(const char*, const char*, const char*);
typedef int (*kqx_ad_get_xc_control_def_fn)(char*);
typedef int (*kqx_ad_get_xc_file_def_fn)(const char*, char*);
typedef int (*kqx_ad_get_xc_section_def_fn)(int, int, char*);
typedef int (*kqx_ad_xs_option_allowed_fn)(const char*, int);

#ifdef __cplusplus
}
#endif

#endif
