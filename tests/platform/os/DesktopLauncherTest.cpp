/*
 * Checks the mailto links that mailToUrl builds, and the recorder that takes the place of the
 * launcher behind desktopLauncher(). Constructing a RecordingDesktopLauncher installs it until its
 * scope ends, so the tests act through desktopLauncher() and read the same calls back from
 * recorder.requests(). A recorder has to be alive before the first such call, because
 * desktopLauncher() throws std::logic_error when none is installed.
 */
#include "platform/os/DesktopLauncher.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/os/RecordingDesktopLauncher.h"

TEST(DesktopLauncher, MailToLinkEncodesEveryPart)
{
    struct Case {
        QString addresses, subject, body, expected;
    };
    // The subject "PO 5 & 6?" becomes PO%205%20%26%206%3F, while "@", "+" and the comma between
    // addresses stay as they are. Spaces around an address are dropped, an empty subject or body
    // still gets its field, and text beyond ASCII is encoded as its UTF-8 bytes.
    const std::vector<Case> cases = {
        { "buyer@example.com", "Purchase Order 1001", "Please find attached.",
            "mailto:buyer@example.com?subject=Purchase%20Order%201001&body=Please%20find%20attached." },
        // "&", "?", "#" and "=" in the text must not start new link fields.
        { "a@x.com, b+po@y.com", "PO 5 & 6?", "Total=100#ok",
            "mailto:a@x.com,b+po@y.com?subject=PO%205%20%26%206%3F"
            "&body=Total%3D100%23ok" },
        { "a@x.com", "", "Line 1\r\nLine 2", "mailto:a@x.com?subject=&body=Line%201%0D%0ALine%202" },
        { " a@x.com ", "Caf\u00e9", "", "mailto:a@x.com?subject=Caf%C3%A9&body=" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(mailToUrl(c.addresses, c.subject, c.body), c.expected);
}

TEST(DesktopLauncher, RecorderKeepsEachRequestAsGiven)
{
    RecordingDesktopLauncher recorder;
    // The outer spaces and the ";" must arrive unchanged: each list item is one argument, neither
    // trimmed nor split.
    desktopLauncher().startProgram(QStringLiteral("/opt/host/kqmacro"),
        { QStringLiteral(" mti 7045 "), QStringLiteral("JSMITH"), QStringLiteral("se cret;rm") },
        QStringLiteral("/data/co1"));
    desktopLauncher().openDocument(QStringLiteral("/data/co1/Rejects.txt"));
    desktopLauncher().openMailTo(QStringLiteral("v@x.com"), QStringLiteral("PO 7"), QStringLiteral("Hi"));

    ASSERT_EQ(recorder.requests().size(), 3u);
    const LaunchRequest& program = recorder.requests()[0];
    EXPECT_EQ(program.kind, LaunchKind::Program);
    EXPECT_EQ(program.target, QStringLiteral("/opt/host/kqmacro"));
    EXPECT_EQ(program.arguments,
        (QStringList {
            QStringLiteral(" mti 7045 "), QStringLiteral("JSMITH"), QStringLiteral("se cret;rm") }));
    EXPECT_EQ(program.workingFolder, QStringLiteral("/data/co1"));
    EXPECT_EQ(recorder.requests()[1].kind, LaunchKind::Document);
    EXPECT_EQ(recorder.requests()[1].target, QStringLiteral("/data/co1/Rejects.txt"));
    EXPECT_EQ(recorder.requests()[2].kind, LaunchKind::Mail);
    // Mail is recorded as the finished link, so this also covers the encoding on the way through
    // openMailTo.
    EXPECT_EQ(recorder.requests()[2].target, QStringLiteral("mailto:v@x.com?subject=PO%207&body=Hi"));
}

TEST(DesktopLauncher, RecorderFailsTheNextRequestOnDemand)
{
    RecordingDesktopLauncher recorder;
    recorder.failNext(QStringLiteral("The program kqmacro could not be started."));
    try {
        desktopLauncher().startProgram(QStringLiteral("kqmacro"), {}, {});
        FAIL() << "the request should fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The program kqmacro could not be started."));
    }
    EXPECT_NO_THROW(desktopLauncher().openDocument(QStringLiteral("/tmp/a.txt")));
    // The failure is used up by one request, and the failed request is recorded too, hence two.
    EXPECT_EQ(recorder.requests().size(), 2u);
}

TEST(DesktopLauncher, InstallationsNestAndNoneMeansNoLauncher)
{
    EXPECT_THROW(desktopLauncher(), std::logic_error);
    {
        RecordingDesktopLauncher outer;
        {
            RecordingDesktopLauncher inner;
            EXPECT_EQ(&desktopLauncher(), &inner);
        }
        // The end of the inner recorder gives the place back to the outer one instead of leaving
        // it empty.
        EXPECT_EQ(&desktopLauncher(), &outer);
    }
    EXPECT_THROW(desktopLauncher(), std::logic_error);
}
