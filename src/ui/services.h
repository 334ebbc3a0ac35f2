#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace tunvaro {

// The common file dialog. filter is in the form "Sound files (*.mp3;*.wav)|
// *.mp3;*.wav|All|*.*"; the answer is the chosen path, or empty when the
// user cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual QString openFile(QWidget *parent, const QString &title, const QString &startFolder,
        const QString &fileName, const QString &filter)
        = 0;
    virtual QString saveFile(QWidget *parent, const QString &title, const QString &startFolder,
        const QString &fileName, const QString &filter)
        = 0;
};

// Modal message boxes. An empty title shows the program's title.
class Prompts {
public:
    enum class Icon { None, Critical, Information };
    virtual ~Prompts() = default;
    virtual void message(QWidget *parent, const QString &text, const QString &title, Icon icon) = 0;
};

// Hands an address to the desktop (browser, file viewer). False when nothing
// could open it.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl &url) = 0;
};

} // namespace tunvaro
