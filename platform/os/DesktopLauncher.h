#pragma once
// platform/os: what the program asks of the operating system besides files:
// starting other programs, opening files and URLs with the desktop's chosen
// program, and opening a new message in the mail program.
//
// Everything goes through the installed DesktopLauncher. The program installs
// XdgDesktopLauncher; tests install a RecordingDesktopLauncher, which starts
// nothing and records each request. Programs are always started with an
// argument vector, never through a shell command line.

#include <QString>
#include <QStringList>

class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;

    // Starts program (a path, or a name looked up on PATH) with arguments,
    // each handed over as one argument exactly as given, in workingFolder
    // (empty: the current folder). Does not wait for it to end. The program
    // inherits the descriptors not closed on exec (InheritedLock::HandedOn).
    // Throws Exception when the program cannot be started.
    virtual void startProgram(
        const QString& program, const QStringList& arguments, const QString& workingFolder)
        = 0;

    // Opens an existing local file with the program the desktop associates
    // with its type, or a URL ("https:", "file:", ...) with its handler. Does
    // not wait. Throws Exception when a local file does not exist, the
    // opener cannot be started or no program can open it (naming it).
    virtual void openDocument(const QString& fileOrUrl) = 0;

    // Opens a new message in the user's mail program, addressed to addresses
    // (comma-separated) with subject and body (lines separated by "\r\n").
    // Throws Exception when there is no mail program or it cannot be
    // started (naming the addresses).
    virtual void openMailTo(const QString& addresses, const QString& subject, const QString& body) = 0;
};

// The installed launcher. Throws std::logic_error when none is installed (the
// program installs one in main(), tests a recorder), so that no test starts a
// real program by accident.
DesktopLauncher& desktopLauncher();

// Installs a launcher for the lifetime of this object and puts the previous
// one back when it ends. Installations nest in the order they are made.
class DesktopLauncherInstallation final {
public:
    explicit DesktopLauncherInstallation(DesktopLauncher& launcher);
    ~DesktopLauncherInstallation();
    DesktopLauncherInstallation(const DesktopLauncherInstallation&) = delete;
    DesktopLauncherInstallation& operator=(const DesktopLauncherInstallation&) = delete;

private:
    DesktopLauncher* previous_ = nullptr;
};

// "mailto:" + addresses + "?subject=" + subject + "&body=" + body, each part
// percent-encoded so that no character of the subject or body ("&", "?", "#",
// line breaks) can change the meaning of the link. Blanks around the
// comma-separated addresses are dropped.
QString mailToUrl(const QString& addresses, const QString& subject, const QString& body);
