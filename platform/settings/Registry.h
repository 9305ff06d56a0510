#pragma once
// The registry: hierarchical keys with named string and integer values, in the
// shape of the Windows API the program was designed around. Keys and value
// names are case-insensitive and kept with the case they were first written in.
//
// Two roots: the current user (a file below $XDG_CONFIG_HOME/Quorvel/) and the
// machine (a file whose path the environment variable QZ_MACHINE_REGISTRY can
// change; default /etc/xdg/Quorvel/machine-registry.ini). Each root is an
// INI-like file: a section per key path ("[Software\Quorvel\Dialogs]"), lines
// "name=type:value". Every write goes to disk at once (write to a temporary
// file, then rename), so several programs share the file; reads re-load it when
// it changed on disk.

#include <QString>
#include <QStringList>

#include <functional>

enum class RegistryRoot { CurrentUser, LocalMachine };

#include "platform/core/Errors.h"

class IniDocument;

// A value read as the wrong type, a write through a read-only key, or a store
// file that cannot be written.
class ERegistryException final : public Exception {
public:
    using Exception::Exception;
};

class TRegistry final {
public:
    explicit TRegistry(RegistryRoot root = RegistryRoot::CurrentUser);

    // Key paths: a leading "\" is from the root, otherwise relative to the open
    // key. OpenKey creates missing keys when canCreate; false when the key does
    // not exist and may not be created.
    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key);
    void CloseKey();
    bool KeyExists(const QString& key) const;
    // Deletes the key with every sub-key and value; false when it did not exist.
    bool DeleteKey(const QString& key);
    // Names of the direct sub-keys of the open key.
    QStringList GetKeyNames() const;
    QStringList GetValueNames() const;
    QString CurrentPath() const { return currentPath_; }

    bool ValueExists(const QString& name) const;
    bool DeleteValue(const QString& name);
    // Reads of a missing value give "" / 0 / false; a value of another kind
    // (a string read as integer that is not a number) throws ERegistryException.
    QString ReadString(const QString& name) const;
    int ReadInteger(const QString& name) const;
    bool ReadBool(const QString& name) const;
    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);
    void WriteBool(const QString& name, bool value);

    // The file behind a root (for tests and diagnostics).
    static QString storePath(RegistryRoot root);

private:
    QString resolve(const QString& key) const;
    void requireWritable() const;
    void writeRaw(const QString& name, const QString& raw);
    void change(const std::function<bool(IniDocument&)>& edit);

    RegistryRoot root_;
    QString currentPath_;
    bool readOnly_ = false;
};
