/*
 * Adapts the operator-dialog interface to Qt's modal boxes. Each method builds a dialog over
 * parent_ with title_ as its caption, runs it with exec, and maps the answer to a std::string, an
 * optional or an enum, giving nothing when the operator cancels. Filters arrive as pipe-separated
 * description and pattern pairs; QtFileFilter turns them into Qt's form, and FilterExtension reads
 * an extension back from the filter the operator picks, so that SaveFile's default suffix follows
 * the file type.
 */
#include "QtOperatorDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

} // namespace

// Pairs are read two at a time, so a trailing description with no pattern is dropped and an empty
// string gives an empty filter. Example: "Text|*.txt|All|*" gives "Text (*.txt);;All (*)".
QString QtFileFilter(const std::string& filter) {
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        filters << (description.contains(QLatin1Char('(')) ? description : description + " (" + pattern + ")");
    }
    return filters.join(QStringLiteral(";;"));
}

QString FilterExtension(const QString& qtFilter) {
    // Captures the first extension after "(*.": "Images (*.png *.jpg)" gives "png". "(*.*)" and
    // "(*)" do not match, because '*' is outside the character class.
    static const QRegularExpression pattern(QStringLiteral(R"(\(\*\.([A-Za-z0-9_]+)[;) ])"));
    const QRegularExpressionMatch match = pattern.match(qtFilter);
    return match.hasMatch() ? match.captured(1) : QString();
}

std::optional<std::string> QtOperatorDialogs::OpenFile(const FileDialogRequest& request) {
    QFileDialog dialog(parent_, title_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFileFilter(request.Filter));
    if (!request.DefaultExtension.empty()) dialog.setDefaultSuffix(Q(request.DefaultExtension).remove(0, 1));
    if (!request.FileName.empty()) dialog.selectFile(Q(request.FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> QtOperatorDialogs::SaveFile(const FileDialogRequest& request) {
    QFileDialog dialog(parent_, title_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QtFileFilter(request.Filter));
    QString suffix = Q(request.DefaultExtension);
    // Qt's default suffix takes no leading dot, so ".txt" becomes "txt"; an empty request leaves
    // no suffix.
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    // A name typed without an extension takes the one of the file type chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, suffix](const QString& filter) {
        // The lambda holds the dialog by reference, which is valid because the signal can only
        // fire while exec below runs. A filter with no single extension falls back to the
        // request's default.
        const QString extension = FilterExtension(filter);
        dialog.setDefaultSuffix(extension.isEmpty() ? suffix : extension);
    });
    if (!request.FileName.empty()) dialog.selectFile(Q(request.FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().front();
    // A save dialog may return a name that does not exist yet. The operator must answer Yes to
    // have it created, and No or closing the box cancels the whole call.
    if (!QFileInfo::exists(chosen) &&
        QMessageBox::question(parent_, title_, chosen + "\nThis file does not exist.\nDo you want to create it?",
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return std::nullopt;
    return chosen.toStdString();
}

void QtOperatorDialogs::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, title_, Q(text), QMessageBox::Ok, parent_);
    box.exec();
}

void QtOperatorDialogs::Warning(const std::string& text) {
    QMessageBox::warning(parent_, title_, Q(text), QMessageBox::Ok);
}

std::optional<std::string> QtOperatorDialogs::InputBox(const std::string& title, const std::string& prompt,
                                                       const std::string& preset) {
    bool ok = false;
    // ok is false only when the operator cancels; an accepted empty field still returns an empty
    // string.
    const QString answer = QInputDialog::getText(parent_, Q(title), Q(prompt), QLineEdit::Normal, Q(preset), &ok);
    if (!ok) return std::nullopt;
    return answer.toStdString();
}

QuestionAnswer QtOperatorDialogs::Ask(const std::string& question) {
    // Esc and the close box give Cancel, Enter the default Yes.
    switch (QMessageBox::question(parent_, title_, Q(question), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Yes)) {
    case QMessageBox::Yes: return QuestionAnswer::Yes;
    case QMessageBox::No: return QuestionAnswer::No;
    default: return QuestionAnswer::Cancel;
    }
}

bool QtOperatorDialogs::Confirm(const std::string& question) {
    // Only Yes gives true; No or closing the box gives false.
    return QMessageBox::question(parent_, title_, Q(question), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
