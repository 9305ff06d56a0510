/*
 * Gives the test binaries a private environment, plus the tools for tests that need a second
 * process, a watched pipe or a small ELF file. The settings and scratch paths hang on one
 * temporary folder that isolateSettings() creates, so whatever asks for a path must come after it;
 * pinEnvironment() includes that step. The child helpers fork and report through the wait status,
 * while PipeWatch runs a thread that shares its State with the owner under a mutex.
 */
#include "tests/support/TestSupport.h"

#include "platform/core/Errors.h"
#include "platform/os/OpenedImportFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSysInfo>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <elf.h>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>

namespace testsupport {

// Null until isolateSettings() fills it, and processTempDir() dereferences it, so the order of
// those two matters.
static std::unique_ptr<QTemporaryDir>& tempDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void isolateSettings()
{
    // Assigning here destroys an earlier QTemporaryDir, which removes its tree: a second call
    // invalidates the paths handed out before.
    tempDir() = std::make_unique<QTemporaryDir>();
    const QString root = tempDir()->path();
    QDir().mkpath(root + "/config");
    QDir().mkpath(root + "/machine");
    setenv("XDG_CONFIG_HOME", QString(root + "/config").toLocal8Bit().constData(), 1);
    setenv("QZ_MACHINE_REGISTRY", QString(root + "/machine/registry.ini").toLocal8Bit().constData(), 1);
}

void pinEnvironment()
{
    isolateSettings();
    OpenedImportFile::QuietPeriod = std::chrono::milliseconds(0);
    setenv("TZ", "UTC", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    QLocale::setDefault(QLocale::c());
}

namespace {

    class SettingsReset final : public ::testing::EmptyTestEventListener {
        void OnTestEnd(const ::testing::TestInfo&) override
        {
            // The folders are made again at once because the environment variables go on naming
            // them.
            for (const char* folder : { "/config", "/machine" }) {
                QDir dir(processTempDir() + QLatin1String(folder));
                dir.removeRecursively();
                dir.mkpath(QStringLiteral("."));
            }
        }
    };

}

void forgetSettingsAfterEachTest()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new SettingsReset);
}

namespace {

    QtMessageHandler qtDefaultHandler = nullptr;

    void failingOnItemViewWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && message.contains(QLatin1String("does not belong to this view")))
            ADD_FAILURE() << "Qt warned: " << message.toStdString();
        qtDefaultHandler(type, context, message);
    }

}

// Install once: a second call would save our own handler as its predecessor, and each message
// would then recurse.
void failOnItemViewWarnings() { qtDefaultHandler = qInstallMessageHandler(failingOnItemViewWarnings); }

QString processTempDir() { return tempDir()->path(); }

QString freshDir(const QString& hint)
{
    const QString path
        = processTempDir() + "/" + hint + "-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(path);
    return path;
}

std::string refusalOf(const std::function<void()>& step)
{
    // Only Exception is caught; anything else reaches the caller. An Exception with an empty
    // message reads the same as no refusal.
    try {
        step();
    } catch (const Exception& error) {
        return error.message().toStdString();
    }
    return {};
}

int statusOfPausedChild(
    const std::function<void(const std::function<void()>& pause)>& work, const std::function<void()>& meanwhile)
{
    int toParent[2];
    int toChild[2];
    if (pipe(toParent) != 0)
        return -1;
    if (pipe(toChild) != 0) {
        close(toParent[0]);
        close(toParent[1]);
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        // Each side closes the ends it does not use; otherwise a held copy of the write end would
        // keep the other side's read from seeing end of file.
        close(toParent[0]);
        close(toChild[1]);
        const auto pause = [&] {
            char signal = 'p';
            if (write(toParent[1], &signal, 1) != 1 || read(toChild[0], &signal, 1) != 1)
                _exit(4);
        };
        try {
            work(pause);
        } catch (...) {
            _exit(2);
        }
        // _exit skips destructors and exit handlers, so the child cannot remove the temporary
        // folder it shares with the parent.
        _exit(0);
    }
    close(toParent[1]);
    close(toChild[0]);
    int status = -1;
    if (child > 0) {
        // A child that ends without pausing closes the pipe: the read returns.
        char signal = 0;
        const ssize_t paused = read(toParent[0], &signal, 1);
        meanwhile();
        // Only a paused child waits for the byte. If it cannot be sent, the child is killed so
        // that waitpid() returns.
        if (paused == 1 && write(toChild[1], &signal, 1) != 1)
            kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(toParent[0]);
    close(toChild[1]);
    return status;
}

int statusOfKilledChild(const std::function<void()>& work)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        try {
            work();
        } catch (...) {
            _exit(2);
        }
        // Reached only when work returned without killing the process; 3 keeps that apart from the
        // 2 of a throw.
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// The thread uses a raw pointer to this, which stays valid because the destructor joins before
// state_ is released.
struct PipeWatch::State {
    QByteArray pipe;
    std::mutex mutex;
    std::condition_variable stopping;
    bool stopped = false;
    bool waited = false;
    std::thread watcher;
};

PipeWatch::PipeWatch(const QString& pipe)
    : state_(std::make_unique<State>())
{
    state_->pipe = QFile::encodeName(pipe);
    state_->watcher = std::thread([state = state_.get()] {
        // Long enough for any reader that does not wait to be done.
        constexpr auto kGrace = std::chrono::seconds(3);
        // The lock is held except inside wait_for, which releases it so that WaitedAt() can set
        // stopped.
        std::unique_lock lock(state->mutex);
        if (state->stopping.wait_for(lock, kGrace, [state] { return state->stopped; }))
            return;
        while (!state->stopped) {
            // Opens only while a reader has the pipe open (or waits to);
            // whatever else stands at the name is never written.
            struct stat status { };
            const int writer = ::lstat(state->pipe.constData(), &status) == 0 && S_ISFIFO(status.st_mode)
                ? ::open(state->pipe.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)
                : -1;
            // The name may have been replaced between lstat and open, so the opened descriptor is
            // checked again before anything is written.
            if (writer >= 0 && (::fstat(writer, &status) != 0 || !S_ISFIFO(status.st_mode))) {
                ::close(writer);
            } else if (writer >= 0) {
                state->waited = true;
                // The byte frees a reader that holds the pipe open for writing too, since it would
                // never see end of file.
                [[maybe_unused]] const ssize_t written = ::write(writer, "x", 1);
                ::close(writer);
            }
            state->stopping.wait_for(lock, std::chrono::milliseconds(50), [state] { return state->stopped; });
        }
    });
}

PipeWatch::~PipeWatch() { WaitedAt(); }

bool PipeWatch::WaitedAt()
{
    {
        const std::lock_guard lock(state_->mutex);
        state_->stopped = true;
    }
    state_->stopping.notify_all();
    // After the first call the thread is no longer joinable, so the destructor may call this
    // again. The join also makes reading waited without the lock sound.
    if (state_->watcher.joinable())
        state_->watcher.join();
    return state_->waited;
}
void writeStampedProgram(const QString& path, const QByteArray& section, const QByteArray& text)
{
    // The header, the stamp, the section names, then the section headers:
    // none, the stamp's and the names'.
    const QByteArray stamp = text + '\0';
    const QByteArray names = '\0' + section + '\0' + QByteArrayLiteral(".shstrtab") + '\0';
    const Elf64_Off stampAt = sizeof(Elf64_Ehdr);
    const Elf64_Off namesAt = stampAt + Elf64_Off(stamp.size());
    // Rounds up to a multiple of 8 for the section headers. With section "stamp" and text "abc",
    // the stamp takes 64 to 67 and the 17 bytes of names 68 to 84, so 85 becomes 88.
    const Elf64_Off headersAt = (namesAt + Elf64_Off(names.size()) + 7) / 8 * 8;
    Elf64_Ehdr header {};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shoff = headersAt;
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    header.e_shstrndx = 2;
    Elf64_Shdr sections[3] {};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_PROGBITS;
    sections[1].sh_offset = stampAt;
    sections[1].sh_size = Elf64_Xword(stamp.size());
    // Skips the leading NUL, the section name and its NUL: for "stamp", ".shstrtab" starts at 7.
    sections[2].sh_name = Elf64_Word(section.size() + 2);
    sections[2].sh_type = SHT_STRTAB;
    sections[2].sh_offset = namesAt;
    sections[2].sh_size = Elf64_Xword(names.size());
    QByteArray file(reinterpret_cast<const char*>(&header), sizeof header);
    file += stamp + names;
    // Fills the gap up to headersAt, so that the section headers land where e_shoff says.
    file.resize(qsizetype(headersAt), '\0');
    file.append(reinterpret_cast<const char*>(sections), sizeof sections);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size())
        throw Exception(QStringLiteral("Cannot write the program file %1").arg(path));
    out.close();
    out.setPermissions(out.permissions() | QFileDevice::ExeOwner);
}

}
