#pragma once

#include "fakedetails.h"
#include "ui/services.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

namespace tunvaro::test {

// Answers each dialog with the next scripted path (empty = cancelled) and
// keeps what it was asked.
class FakeDialogs : public FileDialogs {
public:
    struct Request {
        bool save;
        QString title, startFolder, fileName, filter;
    };
    QString openFile(QWidget *, const QString &title, const QString &startFolder, const QString &fileName,
        const QString &filter) override
    {
        requests.append({ false, title, startFolder, fileName, filter });
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString saveFile(QWidget *, const QString &title, const QString &startFolder, const QString &fileName,
        const QString &filter) override
    {
        requests.append({ true, title, startFolder, fileName, filter });
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList answers;
    QList<Request> requests;
};

// Keeps every message box instead of showing it.
class FakePrompts : public Prompts {
public:
    struct Shown {
        QString text, title;
        Icon icon;
    };
    void message(QWidget *, const QString &text, const QString &title, Icon icon) override
    {
        shown.append({ text, title, icon });
        if (whileShown)
            whileShown();
    }
    QList<Shown> shown;
    // Runs where a real box would run its event loop, after the box is kept:
    // a test shows a real box of its own there (with a bound on its wait).
    std::function<void()> whileShown;
};

class FakeOpener : public UrlOpener {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return result;
    }
    QList<QUrl> opened;
    bool result = true;
};

} // namespace tunvaro::test
