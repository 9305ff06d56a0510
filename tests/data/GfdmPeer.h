#pragma once
// Another workstation on the test's data folder: a gfdm_test_peer process,
// told one command per line; killed when the test ends.

#include <QProcess>
#include <QString>

namespace gfdmtest {

class Peer final {
public:
    explicit Peer(const QString& folder)
    {
        process_.setProgram(QStringLiteral(GFDM_TEST_PEER));
        process_.setArguments({ folder });
        process_.start();
    }
    ~Peer() { kill(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Sends a command without waiting for its answer.
    void tell(const QString& command)
    {
        process_.write(command.toUtf8() + '\n');
        process_.waitForBytesWritten();
    }
    // The next line the peer prints.
    QString answer()
    {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(20000))
                return QStringLiteral("(no answer)");
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    QString ask(const QString& command)
    {
        tell(command);
        return answer();
    }
    // Ends the peer as a crash would: nothing of it is cleaned up.
    void kill()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
};

}
