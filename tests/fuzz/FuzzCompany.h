#pragma once
// The sample company the importers check their files against, made once per
// fuzzing process as the tests make it (tests/orders/OrderEntryCompany), with
// the tests' private settings folders, locale and date format, so a fuzzing
// run never touches the machine's settings. Every target linking
// qz_fuzz_company has it open before its first input: this unit defines the
// fuzzer's LLVMFuzzerInitialize, which makes it (and aborts when it cannot).
