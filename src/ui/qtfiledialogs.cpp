/*
 * Converts filter strings of alternating descriptions and patterns into Qt name filters, and runs
 * a modal QFileDialog to open or save a file. makeDialog builds the dialog that both methods
 * share: its start folder, any preselected name and its filters. openFile and saveFile then set
 * the accept and file modes, run exec, and return the first selected path. saveFile also sets a
 * default suffix from the first filter and changes it whenever the user picks another filter.
 */
#include "ui/qtfiledialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace tunvaro {

namespace {

// Each letter that has distinct cases becomes a bracket pair, so "*.mp3" gives "*.[mM][pP]3";
// digits, dots, wildcards and caseless letters pass through unchanged.
QString caseBlindPattern(const QString &pattern)
{
    QString out;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

QString startPath(const QString &startFolder, const QString &fileName)
{
    // An empty start folder falls back to the process's current directory.
    const QString folder = startFolder.isEmpty() ? QDir::currentPath() : startFolder;
    return fileName.isEmpty() ? folder : QDir(folder).filePath(fileName);
}

QFileDialog *makeDialog(QWidget *parent, const QString &title, const QString &startFolder,
    const QString &fileName, const QString &filter)
{
    auto *dialog = new QFileDialog(parent, title);
    // Callers own the dialog through unique_ptr and read selectedFiles after exec returns, so the
    // dialog must not delete itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    const QString path = startPath(startFolder, fileName);
    if (fileName.isEmpty()) {
        dialog->setDirectory(path);
    } else {
        // The folder is taken from the joined path, so a relative start folder is made absolute
        // before the name is preselected.
        dialog->setDirectory(QFileInfo(path).absolutePath());
        dialog->selectFile(fileName);
    }
    dialog->setNameFilter(qtNameFilters(filter));
    return dialog;
}

} // namespace

QString qtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Items are read in pairs, and a last description without patterns is dropped: "A|*.a|B"
    // yields only "A (*.[aA])".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // "*.*" means every file, also one without a dot in its name.
            const QString pattern = p.trimmed();
            patterns.append(
                pattern == QLatin1String("*.*") ? QStringLiteral("*") : caseBlindPattern(pattern));
        }
        out.append(parts.at(i) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

QString QtFileDialogs::openFile(QWidget *parent, const QString &title, const QString &startFolder,
    const QString &fileName, const QString &filter)
{
    std::unique_ptr<QFileDialog> dialog(makeDialog(parent, title, startFolder, fileName, filter));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Both a cancel and an empty selection give an empty string, which the interface treats as a
    // cancel.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

QString QtFileDialogs::saveFile(QWidget *parent, const QString &title, const QString &startFolder,
    const QString &fileName, const QString &filter)
{
    std::unique_ptr<QFileDialog> dialog(makeDialog(parent, title, startFolder, fileName, filter));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets the chosen type's (at first the
    // first pattern's, "*.plt"); a pattern with wildcards in its name adds
    // nothing.
    const auto suffixOf = [](const QString &patterns) {
        // Only the first pattern counts: "*.plt;*.txt" gives "plt", while "*.*" and "*" give an
        // empty string.
        const QString first = patterns.split(QRegularExpression(QStringLiteral("[; ]")), Qt::SkipEmptyParts)
                                  .value(0)
                                  .trimmed();
        return first.startsWith(QStringLiteral("*.")) && first.size() > 2
                && first.indexOf(QLatin1Char('*'), 1) < 0
            ? first.mid(2)
            : QString();
    };
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() > 1)
        dialog->setDefaultSuffix(suffixOf(parts.at(1)));
    // The dialog is the connection's context, so the handler goes away with the dialog.
    QObject::connect(dialog.get(), &QFileDialog::filterSelected, dialog.get(),
        [d = dialog.get(), suffixOf](const QString &chosen) {
            // The patterns are the text after the last '(' with the closing ')' chopped off; an
            // empty result, such as "All (*)" gives, keeps the suffix already set.
            const qsizetype open = chosen.lastIndexOf(QLatin1Char('('));
            const QString suffix = open < 0 ? QString() : suffixOf(chosen.mid(open + 1).chopped(1));
            if (!suffix.isEmpty())
                d->setDefaultSuffix(suffix);
        });
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

} // namespace tunvaro
