#pragma once

#include "playlist/filedetails.h"
#include "ui/services.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace tunvaro::test {

// File details from a table keyed by folder + name; anything not in the
// table is a missing file. lookups counts the questions asked.
class FakeDetails : public FileDetails {
public:
    FileInfo lookup(const QString &folder, const QString &name) override
    {
        ++lookups;
        return m_table.value(folder + name);
    }
    void add(
        const QString &path, const QString &duration, const QString &artist = {}, const QString &year = {})
    {
        m_table.insert(path, FileInfo { true, duration, artist, year });
    }
    int lookups = 0;

private:
    QHash<QString, FileInfo> m_table;
};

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
    }
    QList<Shown> shown;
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
