/*
 * Loads the fake library and wraps its C functions, so that a test can make settings and read the
 * count of rights asked. Construct it before making settings, since construction clears them.
 */
#pragma once
// The fake host core library of the bridge tests, with its setting functions.

#include <QLibrary>
#include <QString>

#include <gtest/gtest.h>

class FakeHostLibrary final {
public:
    FakeHostLibrary()
        : library_(QStringLiteral(QZ_FAKE_KQXCORE))
    {
        if (!library_.load())
            ADD_FAILURE() << library_.errorString().toStdString();
        set_ = reinterpret_cast<SetFn>(library_.resolve("fake_set"));
        questions_ = reinterpret_cast<CountFn>(library_.resolve("fake_option_questions"));
        // The settings live in the library, which stays loaded when a QLibrary object goes, so
        // values from an earlier test must be cleared here.
        reinterpret_cast<void (*)()>(library_.resolve("fake_reset"))();
    }

    static QString path() { return QStringLiteral(QZ_FAKE_KQXCORE); }
    void set(const QString& key, const QString& value) { set_(key.toUtf8().constData(), value.toUtf8().constData()); }
    int optionQuestions() const { return questions_(); }

private:
    using SetFn = void (*)(const char*, const char*);
    using CountFn = int (*)();
    QLibrary library_;
    SetFn set_ = nullptr;
    CountFn questions_ = nullptr;
};
