#pragma once

#include <QObject>
#include <QSet>

class QMimeData;

namespace tunvaro {

class Form1;
class OpenRequests;

// Files and folders dragged from a file manager onto the window. The
// playlist panel (its frame and ListB) and the folder panel (Frame3 with
// ListA, Origine and the used folders) take them; whatever lands is opened
// by OpenRequests: sound files join the playlist, a ".plt" file is opened as
// a playlist, a folder is opened as by the Open button. Only file: addresses
// of this computer are taken (ArrivalOfUrl): one of another host is refused
// with a line on standard error, as a path that cannot be opened is, and at
// most MaxPlaylistEntries addresses of one drop are read. A drop on the
// folder panel first runs the window's own drop rule (the used folders are
// hidden).
class WindowDrops : public QObject {
    Q_OBJECT

public:
    WindowDrops(Form1 &form, OpenRequests &requests, QObject *parent = nullptr);
    ~WindowDrops() override;

    // True when data holds at least one local file or folder.
    static bool carriesLocalFiles(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *target, bool folderPanel);
    void dropped(const QMimeData *data, bool folderPanel, bool windowRuleRan);

    Form1 &m_form;
    OpenRequests &m_requests;
    QSet<const QObject *> m_targets;
};

} // namespace tunvaro
