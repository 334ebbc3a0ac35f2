#pragma once

#include "ui/services.h"

namespace tunvaro {

// "Sound (*.mp3;*.wav)|*.mp3;*.wav|All|*.*" -> the Qt form
// "Sound (*.mp3;*.wav) (*.[mM][pP]3 *.[wW][aA][vV]);;All (*)": pairs of
// description and patterns, the patterns made blind to letter case; "*.*"
// takes every file, as "*".
QString qtNameFilters(const QString &filter);

// The desktop's file dialogs through QFileDialog. Saving asks before
// overwriting and adds the first pattern's extension to a name typed
// without one.
class QtFileDialogs : public FileDialogs {
public:
    QString openFile(QWidget *parent, const QString &title, const QString &startFolder,
        const QString &fileName, const QString &filter) override;
    QString saveFile(QWidget *parent, const QString &title, const QString &startFolder,
        const QString &fileName, const QString &filter) override;
};

} // namespace tunvaro
