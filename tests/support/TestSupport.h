#pragma once
// Helpers every test binary shares.

#include <functional>
#include <memory>
#include <string>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Hash iterations of the sample companies' credentials in tests: enough to
// exercise the stored form, cheap enough to make a company per test process.
inline constexpr int kQuickCredentialIterations = 16;

// Sets locale, time zone and the settings locations to private values for the
// whole test process, and has the imports take a file at once rather than
// wait for it to stand still (the tests write their files moments before
// they import them; the tests of that wait set it themselves). Called by
// both test mains before any test runs.
void pinEnvironment();
// Only the settings locations, for a benchmark: it runs with the locale and
// time zone the program meets, so that what they cost counts.
void isolateSettings();

// Empties the settings locations after every test, so a test run inside a
// whole test binary sees the same settings as when it runs alone.
void forgetSettingsAfterEachTest();

// Fails the running test on the warning Qt's item views give when an editor
// is committed or closed through a view it does not belong to: an edit closed
// twice or by the wrong view, whose typed value may be lost. Installed by the
// window tests' main.
void failOnItemViewWarnings();

// The private temporary folder of this test process (removed at exit).
QString processTempDir();

// A fresh empty folder below processTempDir(), unique per call.
QString freshDir(const QString& hint = QStringLiteral("dir"));

// Writes at path the smallest program file (a 64-bit ELF of this machine's
// byte order, made executable) that carries text and a NUL in a section
// called section, as a build stamps it: another build of the program, as
// far as reading its stamp goes.
void writeStampedProgram(const QString& path, const QByteArray& section, const QByteArray& text);

// The message of the Exception that `step` throws, or empty when it throws none.
std::string refusalOf(const std::function<void()>& step);

// Watches a named pipe while the code under test runs: a reader still
// waiting at it a few seconds on (in its open, or reading a pipe it opened
// for reading and writing) is let go, by a writer that opens it, writes a
// byte and closes, so that a reader which waits fails its test instead of
// hanging it. Anything but a pipe at the name is left alone. WaitedAt()
// ends the watch and says whether a reader waited.
class PipeWatch final {
public:
    explicit PipeWatch(const QString& pipe);
    ~PipeWatch();
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;
    bool WaitedAt();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Runs work in a child process of this test process (the same company and
// files), which work is to kill with SIGKILL at a point of its own; returns
// the child's wait status, in which a killed child shows as
// WIFSIGNALED/WTERMSIG SIGKILL. A child that returns or throws exits.
int statusOfKilledChild(const std::function<void()>& work);

// Runs work in a child process of this test process (the same company and
// files), as a second workstation: when work calls the pause it is given,
// the child waits while this process runs meanwhile, then goes on (work
// that never pauses has meanwhile run after it ended). Returns the child's
// wait status: a child whose work returns exits with 0, one whose work
// throws with 2.
int statusOfPausedChild(
    const std::function<void(const std::function<void()>& pause)>& work, const std::function<void()>& meanwhile);

}
