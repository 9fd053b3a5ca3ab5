/*
 * Shows one activation of the simulation: a group with left and right navigation, the name, New
 * and Refresh, a request list with its hex editor, and an answer list with its hex editor. Every
 * change the operator makes goes to an ActivationEditor, which owns the rows and answers, and the
 * page then redraws from it. Without an editor every handler returns at once and the views are
 * empty and disabled; this holds before Rebuild and after BeginLoad or Detach. Rebuild creates the
 * editor from the controller's simulation file and FlushEdits saves it. An open in-place edit is
 * committed before any step that moves, replaces or saves the rows.
 */
#include "ActivationsPage.h"

#include "EditorChecks.h"
#include "FileText.h"
#include "HexLineEdit.h"
#include "OperatorDialogs.h"
#include "ReportList.h"
#include "SimulationController.h"
#include "SingleLineText.h"
#include "UnknownRequestDrop.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the widget with its own type, so creating and naming a control
// fit in one expression.
template <typename W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The keypad flag is masked out, so a key from the numeric keypad counts as plain or shifted
// exactly like the same key on the main keyboard.
bool Plain(const QKeyEvent& event) { return (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier; }
bool Shifted(const QKeyEvent& event) { return (event.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier; }

} // namespace

ActivationsPage::ActivationsPage(SimulationController& controller, OperatorDialogs& dialogs,
                                 ActivationsPageHooks hooks, QWidget* parent)
    : QWidget(parent), controller_(controller), dialogs_(dialogs), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("pnlActivations"));
    BuildControls();
    DrawAll();
    // No editor exists until Rebuild, so the page starts with every control disabled.
    SetViewsEnabled(false);
}

ActivationsPage::~ActivationsPage() {
    // The controls go after this object: nothing they report may reach it any more.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
    // The Keys callbacks capture this but are plain functions rather than connections, so
    // disconnect does not reach them and they are cleared here.
    lwActivationRequests_->Keys = nullptr;
    lwActivationAnswers_->Keys = nullptr;
}

void ActivationsPage::BuildControls() {
    gbActivation_ = Named(new QGroupBox(this), "gbActivation");
    auto* group = new QVBoxLayout(gbActivation_);

    auto* top = new QHBoxLayout;
    auto* upDown = Named(new QWidget(gbActivation_), "udActivation");
    auto* upDownLayout = new QHBoxLayout(upDown);
    upDownLayout->setContentsMargins(0, 0, 0, 0);
    upDownLayout->setSpacing(0);
    udActivationDown_ = Named(new QToolButton(upDown), "udActivationDown");
    udActivationDown_->setArrowType(Qt::LeftArrow);
    udActivationUp_ = Named(new QToolButton(upDown), "udActivationUp");
    udActivationUp_->setArrowType(Qt::RightArrow);
    upDownLayout->addWidget(udActivationDown_);
    upDownLayout->addWidget(udActivationUp_);
    // Left steps back and right steps forward; udActivationClick wraps at both ends of the range.
    connect(udActivationDown_, &QToolButton::clicked, this, [this] { udActivationClick(-1); });
    connect(udActivationUp_, &QToolButton::clicked, this, [this] { udActivationClick(+1); });
    top->addWidget(upDown);

    txtActivationName_ = Named(new QLineEdit(gbActivation_), "txtActivationName");
    auto* nameLabel = Named(new QLabel(QStringLiteral("Name"), gbActivation_), "lblActivationName");
    nameLabel->setBuddy(txtActivationName_);
    connect(txtActivationName_, &QLineEdit::textEdited, this, &ActivationsPage::txtActivationNameChange);
    // The name field and the request list's in-place editors report through this one message box.
    const RefusalBox box = [this](const std::string& text) { dialogs_.ShowMessage(text); };
    RefuseLineBreaks(*txtActivationName_, box);
    top->addWidget(nameLabel);
    top->addWidget(txtActivationName_, 1);
    cmdNewActivation_ = Named(new QPushButton(QStringLiteral("New"), gbActivation_), "cmdNewActivation");
    cmdRefreshAct_ = Named(new QPushButton(QStringLiteral("Refresh"), gbActivation_), "cmdRefreshAct");
    connect(cmdNewActivation_, &QPushButton::clicked, this, &ActivationsPage::cmdNewActivationClick);
    connect(cmdRefreshAct_, &QPushButton::clicked, this, &ActivationsPage::cmdRefreshActClick);
    top->addWidget(cmdNewActivation_);
    top->addWidget(cmdRefreshAct_);
    group->addLayout(top);

    // Each hex editor follows the window's overwrite mode through hooks_.Overwrite and reports
    // failures as a message box; its caption label goes directly above it in the group.
    auto editor = [&](const char* name, const char* labelName, const char* caption) {
        auto* edit = Named(new HexLineEdit(hooks_.Overwrite, gbActivation_), name);
        edit->SetFailureSink([this](const std::string& text) { dialogs_.ShowMessage(text); });
        auto* label = Named(new QLabel(QString::fromLatin1(caption), gbActivation_), labelName);
        label->setBuddy(edit);
        // The label above the editor: the editor takes the group's width, for long values.
        group->addWidget(label);
        group->addWidget(edit);
        return edit;
    };
    txtActivationReqEditor_ = editor("txtActivationReqEditor", "lblActivationReqEditor", "Request Editor");
    connect(txtActivationReqEditor_, &HexLineEdit::hexEdited, this, &ActivationsPage::txtActivationReqEditorChange);

    lwActivationRequests_ = Named(new ReportList(gbActivation_), "lwActivationRequests");
    lwActivationRequests_->setHeaderLabels({QStringLiteral("Intraframe"), QStringLiteral("Request")});
    lwActivationRequests_->setColumnWidth(0, IntraFrameColumnWidth);
    lwActivationRequests_->setColumnWidth(1, RequestColumnWidth);
    // The handler's result tells the list whether the page took the key.
    lwActivationRequests_->Keys = [this](const QKeyEvent& e) { return lwActivationRequestsKeyDown(e); };
    RefuseLineBreaksInEditors(*lwActivationRequests_, box);
    connect(lwActivationRequests_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { lwActivationRequestsSelectItem(current); });
    connect(lwActivationRequests_, &QTreeWidget::itemChanged, this, &ActivationsPage::lwActivationRequestsEdited);
    // The intra-frame caption is the one thing edited in place.
    connect(lwActivationRequests_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { lwActivationRequests_->editItem(item, 0); });
    // Rows dragged from the unknown-request list arrive on the list's viewport and are handed on
    // as a batch.
    UnknownRequestDrop::Install(lwActivationRequests_->viewport(), [this](const std::vector<UnknownRequestRow>& rows) {
        lwActivationRequestsDragDrop(rows);
    });
    // The request list gets three parts of the spare height and the answer list two.
    group->addWidget(lwActivationRequests_, 3);

    txtActivationAnsEditor_ = editor("txtActivationAnsEditor", "lblActivationAnsEditor", "Answer Editor");
    connect(txtActivationAnsEditor_, &HexLineEdit::hexEdited, this, &ActivationsPage::txtActivationAnsEditorChange);

    lwActivationAnswers_ = Named(new ReportList(gbActivation_), "lwActivationAnswers");
    lwActivationAnswers_->setHeaderLabels({QStringLiteral("Answer")});
    lwActivationAnswers_->setColumnWidth(0, AnswerColumnWidth);
    lwActivationAnswers_->Keys = [this](const QKeyEvent& e) { return lwActivationAnswersKeyDown(e); };
    connect(lwActivationAnswers_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { lwActivationAnswersSelectItem(current); });
    group->addWidget(lwActivationAnswers_, 2);

    // Reached by Shift+Up and Shift+Down in the request list only.
    cmdMoveActivationUp_ = Named(new QPushButton(gbActivation_), "cmdMoveActivationUp");
    cmdMoveActivationDown_ = Named(new QPushButton(gbActivation_), "cmdMoveActivationDown");
    // The buttons stay hidden; lwActivationRequestsKeyDown calls their handlers directly.
    for (QPushButton* move : {cmdMoveActivationUp_, cmdMoveActivationDown_}) move->hide();
    connect(cmdMoveActivationUp_, &QPushButton::clicked, this, &ActivationsPage::cmdMoveActivationUpClick);
    connect(cmdMoveActivationDown_, &QPushButton::clicked, this, &ActivationsPage::cmdMoveActivationDownClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gbActivation_);
    // The page adds itself to its parent's layout only when that parent has one.
    if (parentWidget() != nullptr && parentWidget()->layout() != nullptr) parentWidget()->layout()->addWidget(this);
}

// ---- load, rebuild, save ------------------------------------------------------------------------

void ActivationsPage::SetViewsEnabled(bool enabled) {
    // Without an activation shown (a simulation without any) only "New" is offered: anything
    // typed elsewhere would belong to no activation the next load reads.
    const bool shown = enabled && editor_ && editor_->Shown();
    // The hex editors are not in this list: DrawEditors enables each one only while a row or an
    // answer is selected.
    for (QWidget* w : std::initializer_list<QWidget*>{udActivationDown_, udActivationUp_, txtActivationName_,
                                                      lwActivationRequests_, lwActivationAnswers_, cmdRefreshAct_})
        w->setEnabled(shown);
    cmdNewActivation_->setEnabled(enabled);
    DrawEditors();
}

void ActivationsPage::BeginLoad() {
    // The editor is dropped before the file is reloaded, so nothing drawn or typed still refers to
    // the old simulation.
    editor_.reset();
    DrawAll();
    SetViewsEnabled(false);
}

void ActivationsPage::Rebuild() {
    editor_.reset();
    if (TCustomIniFile* file = controller_.SimulationFile()) {
        // The intra-frame default is 100 when no hook supplies one.
        const std::int32_t intraFrame = hooks_.IntraFrameDefault ? hooks_.IntraFrameDefault() : 100;
        SimulationController& controller = controller_;
        // The edits are passed as a lambda that calls controller.Edits() each time the editor
        // invokes it. The local reference lets that lambda capture the controller rather than the
        // page.
        editor_ = std::make_unique<ActivationEditor>(
            *file, [&controller] { return controller.Edits(); }, controller.Rules(), controller.View().Activations,
            intraFrame, [this](const std::string& text) { dialogs_.ShowMessage(text); });
        editor_->Show();
    }
    DrawAll();
    // Without a simulation file editor_ stays null, so the page draws empty and stays disabled.
    SetViewsEnabled(editor_ != nullptr);
}

bool ActivationsPage::FlushEdits() {
    // An intra-frame caption still being edited in place is committed first, so its text reaches
    // the editor before Flush. The result is false when the store did not take everything.
    lwActivationRequests_->CommitOpenEditor();
    if (!editor_) return true;
    // What is saved is what stays shown: rows the store did not take leave the list.
    const bool stored = editor_->Flush();
    DrawAll();
    return stored;
}

void ActivationsPage::Detach() {
    // Unlike BeginLoad, nothing is redrawn here: the lists keep what they show, only disabled.
    editor_.reset();
    SetViewsEnabled(false);
}

// ---- drawing ------------------------------------------------------------------------------------

void ActivationsPage::DrawAll() {
    DrawCaption();
    {
        // Blocked so that loading the name is never taken for the operator's edit.
        const QSignalBlocker blocker(txtActivationName_);
        txtActivationName_->setText(editor_ ? FromFileText(editor_->Name()) : QString());
    }
    DrawRequests();
    DrawAnswers();
    DrawEditors();
}

void ActivationsPage::DrawCaption() {
    const ActivationSelector& s = controller_.View().Activations;
    // Without an editor the caption comes from the controller's selector, for example "Activation
    // 0/0".
    gbActivation_->setTitle(editor_ ? Q(editor_->GroupCaption())
                                    : QStringLiteral("Activation %1/%2").arg(s.Position).arg(s.Max));
}

void ActivationsPage::DrawRequests() {
    // With signals blocked, clearing and refilling trigger neither currentItemChanged, which would
    // reach SelectRow, nor itemChanged, which would reach SetIntraFrame.
    const QSignalBlocker blocker(lwActivationRequests_);
    lwActivationRequests_->clear();
    if (!editor_) return;
    for (const ActivationRow& row : editor_->Rows()) {
        auto* item = new QTreeWidgetItem(QStringList{Q(row.IntraFrame), Q(row.Request)});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        lwActivationRequests_->addTopLevelItem(item);
    }
    // topLevelItem gives null for -1 or any index past the end, so then no current item is set.
    if (QTreeWidgetItem* selected = lwActivationRequests_->topLevelItem(editor_->SelectedRow()))
        lwActivationRequests_->setCurrentItem(selected);
}

void ActivationsPage::DrawAnswers() {
    const QSignalBlocker blocker(lwActivationAnswers_);
    lwActivationAnswers_->clear();
    if (!editor_) return;
    for (const std::string& answer : editor_->ShownAnswers())
        lwActivationAnswers_->addTopLevelItem(new QTreeWidgetItem(QStringList{Q(answer)}));
    if (QTreeWidgetItem* selected = lwActivationAnswers_->topLevelItem(editor_->SelectedAnswer()))
        lwActivationAnswers_->setCurrentItem(selected);
}

void ActivationsPage::DrawEditors() {
    const int row = editor_ ? editor_->SelectedRow() : -1;
    const int answer = editor_ ? editor_->SelectedAnswer() : -1;
    // Each editor shows the selected request or answer and is disabled with an empty text when
    // nothing is selected.
    txtActivationReqEditor_->setText(row >= 0 ? Q(editor_->Rows()[static_cast<std::size_t>(row)].Request) : QString());
    txtActivationReqEditor_->setEnabled(row >= 0);
    txtActivationAnsEditor_->setText(answer >= 0 ? Q(editor_->ShownAnswers()[static_cast<std::size_t>(answer)])
                                                 : QString());
    txtActivationAnsEditor_->setEnabled(answer >= 0);
}

// ---- navigation, New, Refresh -------------------------------------------------------------------

void ActivationsPage::udActivationClick(int step) {
    if (!editor_) return;
    const ActivationSelector& s = controller_.View().Activations;
    // Position 0 (nothing loaded) and an empty range move nowhere.
    if (s.Position <= 0 || s.Max < s.Min) return;
    int next = s.Position + step;
    // Both ends wrap: with Min 1, Max 3 and Position 3, a step of +1 gives 1, and from 1 a step of
    // -1 gives 3.
    if (next > s.Max) next = s.Min;
    if (next < s.Min) next = s.Max;
    // The open in-place edit is committed before the move, so it lands in the activation it was
    // typed in.
    lwActivationRequests_->CommitOpenEditor();
    editor_->MoveTo(next);
    DrawAll();
}

void ActivationsPage::cmdNewActivationClick() {
    if (!editor_) return;
    lwActivationRequests_->CommitOpenEditor();
    editor_->New();
    DrawAll();
    // A first activation in a simulation without any makes the other controls usable, so the views
    // are enabled again after New.
    SetViewsEnabled(true);
}

void ActivationsPage::cmdRefreshActClick() {
    if (!editor_) return;
    lwActivationRequests_->CommitOpenEditor();
    editor_->Refresh();
    DrawAll();
}

// ---- the request list ---------------------------------------------------------------------------

void ActivationsPage::lwActivationRequestsSelectItem(QTreeWidgetItem* item) {
    if (!editor_) return;
    // A null item, as when the list loses its current item, passes -1 and clears the selection.
    // The answers and the editors are redrawn for the new row, but the request list is not.
    editor_->SelectRow(item != nullptr ? lwActivationRequests_->indexOfTopLevelItem(item) : -1);
    DrawAnswers();
    DrawEditors();
}

bool ActivationsPage::lwActivationRequestsKeyDown(const QKeyEvent& event) {
    if (!editor_) return false;
    // Shift+Up and Shift+Down move the row, Insert adds one, Delete removes the selected rows and
    // F2 opens the intra-frame caption. Anything else returns false and is left to the list.
    if (Shifted(event) && event.key() == Qt::Key_Up) {
        cmdMoveActivationUpClick();
    } else if (Shifted(event) && event.key() == Qt::Key_Down) {
        cmdMoveActivationDownClick();
    } else if (Plain(event) && event.key() == Qt::Key_Insert) {
        editor_->InsertRow();
        DrawAll();
    } else if (Plain(event) && event.key() == Qt::Key_Delete) {
        editor_->DeleteRows(lwActivationRequests_->SelectedRows());
        DrawAll();
    } else if (Plain(event) && event.key() == Qt::Key_F2) {
        if (QTreeWidgetItem* item = lwActivationRequests_->currentItem()) lwActivationRequests_->editItem(item, 0);
    } else {
        return false;
    }
    return true;
}

void ActivationsPage::cmdMoveActivationUpClick() {
    if (!editor_) return;
    editor_->MoveRowUp();
    // Only the request list is redrawn, with the editor's selected row made current again while
    // signals are blocked.
    DrawRequests();
}

void ActivationsPage::cmdMoveActivationDownClick() {
    if (!editor_) return;
    editor_->MoveRowDown();
    DrawRequests();
}

void ActivationsPage::lwActivationRequestsEdited(QTreeWidgetItem* item, int column) {
    // Only the intra-frame column is passed to the editor; a change in the request column is
    // ignored here, because requests are changed through the hex editor.
    if (!editor_ || column != 0) return;
    editor_->SetIntraFrame(lwActivationRequests_->indexOfTopLevelItem(item), item->text(0).toStdString());
}

void ActivationsPage::lwActivationRequestsDragDrop(const std::vector<UnknownRequestRow>& rows) {
    if (!editor_) return;
    // taken keeps each row's request as it arrived, for RemoveRequests, while the editor receives
    // the display form of the request and answers.
    std::vector<std::string> taken;
    // One step per row, each stored as it comes; a row not taken stays in the list.
    for (const UnknownRequestRow& row : rows) {
        TStringList answers;
        for (const std::string& answer : row.Answers) answers.push_back(DisplayFormOf(answer));
        if (editor_->Drop(DisplayFormOf(row.Request), answers)) taken.push_back(row.Request);
    }
    DrawAll();
    // Nothing is removed when no row was taken or no unknown-request list is hooked; the change
    // hook runs only after a removal.
    if (taken.empty() || hooks_.UnknownRequests == nullptr) return;
    hooks_.UnknownRequests->RemoveRequests(taken);
    if (hooks_.UnknownRequestsChanged) hooks_.UnknownRequestsChanged();
}

// ---- the answer list ----------------------------------------------------------------------------

void ActivationsPage::lwActivationAnswersSelectItem(QTreeWidgetItem* item) {
    if (!editor_) return;
    editor_->SelectAnswer(item != nullptr ? lwActivationAnswers_->indexOfTopLevelItem(item) : -1);
    DrawEditors();
}

bool ActivationsPage::lwActivationAnswersKeyDown(const QKeyEvent& event) {
    // Only unmodified Insert and Delete belong to the answer list; any combination with a modifier
    // is left to the list.
    if (!editor_ || !Plain(event)) return false;
    if (event.key() == Qt::Key_Insert) editor_->InsertAnswer();
    else if (event.key() == Qt::Key_Delete) editor_->DeleteAnswers(lwActivationAnswers_->SelectedRows());
    else return false;
    DrawAnswers();
    DrawEditors();
    return true;
}

// ---- the name and the two hex editors -----------------------------------------------------------

void ActivationsPage::txtActivationNameChange(const QString& text) {
    // The name is stored at each edit in file-text form; nothing is redrawn, since the field
    // already shows it.
    if (editor_) editor_->SetName(ToFileText(text));
}

void ActivationsPage::txtActivationReqEditorChange(const QString& text) {
    if (!editor_) return;
    editor_->EditRequest(text.toStdString());
    // The rows follow (a store may also have set a caption); the editor keeps its caret unless a
    // refused edit put the request back.
    DrawRequests();
    const int row = editor_->SelectedRow();
    if (editor_->EditRefused() && row >= 0)
        txtActivationReqEditor_->PutBack(Q(editor_->Rows()[static_cast<std::size_t>(row)].Request));
}

void ActivationsPage::txtActivationAnsEditorChange(const QString& text) {
    if (!editor_) return;
    editor_->EditAnswer(text.toStdString());
    // Both lists are redrawn after an answer edit. The answer editor is put back to the stored
    // answer only when the edit was refused and an answer is still selected, the same rule as for
    // the request editor.
    DrawRequests();
    DrawAnswers();
    const int answer = editor_->SelectedAnswer();
    if (editor_->EditRefused() && answer >= 0)
        txtActivationAnsEditor_->PutBack(Q(editor_->ShownAnswers()[static_cast<std::size_t>(answer)]));
}
