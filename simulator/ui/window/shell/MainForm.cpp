/*
 * Main window that turns the engine's callbacks into drawing and runs the "&Data" menu and the
 * window's own life. Engine callbacks may come on any thread: statuses go into a queue under
 * statusMutex_, traffic into traffic_, and unknown requests into unknown_. Each sends a queued
 * signal only when its queue was empty, and the window thread empties the queue later, through
 * DrainStatuses or through the timers that space out traffic and unknown-request drawing. Load,
 * Save and Exit first make every page write its held edits, then ask the controller. Teardown ends
 * the pages first, then the engine, then the controller.
 */
#include "MainForm.h"

#include "ActivationsPage.h"
#include "ActualRequestsView.h"
#include "Clock.h"
#include "EngineControl.h"
#include "ErrorScanning.h"
#include "ErrorsPage.h"
#include "Exception.h"
#include "HexText.h"
#include "KRIXCommunicationThread.h"
#include "MemoryStatus.h"
#include "MessageSink.h"
#include "PsiPage.h"
#include "QtOperatorDialogs.h"
#include "QueuedMessages.h"
#include "ReportList.h"
#include "ScanOptionsGroup.h"
#include "TrafficLogList.h"
#include "TrafficLogModel.h"
#include "UnknownRequestsView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <typeinfo>

#ifndef TARVICO_VERSION_TEXT
#define TARVICO_VERSION_TEXT "0.0.0.0"
#endif

namespace {

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// own is filled only when no dialogs were given; the constructor later checks own to decide
// whether to parent the dialogs it created itself.
OperatorDialogs& DialogsOf(OperatorDialogs* given, std::unique_ptr<QtOperatorDialogs>& own) {
    if (given != nullptr) return *given;
    own = std::make_unique<QtOperatorDialogs>(QString::fromStdString(ApplicationTitle()));
    return *own;
}

} // namespace

std::string VersionText() { return TARVICO_VERSION_TEXT; }

// For example, the name followed by " (v. " + VersionText() + ")".
std::string ApplicationTitle() { return std::string(ApplicationName) + " (v. " + VersionText() + ")"; }

// ---- construction -----------------------------------------------------------------------------

TfFormMain::TfFormMain(std::string programFolder, OperatorDialogs* dialogs, QWidget* parent)
    : QMainWindow(parent), programFolder_(std::move(programFolder)), applicationTitle_(ApplicationTitle()),
      dialogs_(DialogsOf(dialogs, ownDialogs_)), messages_(std::make_unique<QueuedMessages>(dialogs_)) {
    // Only dialogs the window created take it as parent; dialogs passed in by the caller are left
    // as they are.
    if (ownDialogs_) ownDialogs_->SetParent(this);
    // Built in the body, once dialogs_ is bound, because it takes the dialogs; it also takes this
    // window twice.
    controller_ = std::make_unique<SimulationController>(programFolder_, applicationTitle_, dialogs_, *this, *this);
    setWindowTitle(Q(applicationTitle_));
    BuildMenus();
    BuildControls();
    BuildStatusBar();
    BuildPsiPage();
    BuildErrorsPage();
    BuildActivationsPage();
    BuildSettingsPage();
    // Comes after the Build calls because it connects to the buttons, spin boxes and timers they
    // create.
    ConnectHandlers();
    FormCreate();
    // DrawClockMs counts from here; the traffic and unknown-request spacing reads it.
    drawClock_.start();
    // Filtering at application level lets eventFilter see each key press on any widget of this
    // window before that widget does.
    qApp->installEventFilter(this);
}

TfFormMain::~TfFormMain() {
    // Removed first, so no key reaches a window that is partly destroyed.
    qApp->removeEventFilter(this);
    // The pages reach the controller: they go first.
    delete psiPage_;
    psiPage_ = nullptr;
    delete errorsPage_;
    errorsPage_ = nullptr;
    delete activationsPage_;
    activationsPage_ = nullptr;
    // The engine calls back into this window and its lists until it has ended, and its status
    // callback reads the controller: end the engine while the controller is still there.
    controller_->EndEngine();
    // Only after EndEngine, because the engine's status callback reads the controller; messages_
    // goes last.
    controller_.reset();
    messages_.reset();
}

// The ZULM port settings are read inside Guarded, so a failure shows a box instead of stopping
// construction. The window then opens on the system info page.
void TfFormMain::FormCreate() {
    ProgramSettings& program = controller_->Program();
    Guarded([&] {
        zulm_.SetPortName(program.ZulmPort());
        zulm_.SetBaudRate(program.ZulmBaudRate());
    });
    pgPageControl_->setCurrentIndex(static_cast<int>(FormPage::SystemInfo));
}

void TfFormMain::ConnectHandlers() {
    // The engine's thread only emits; the window's thread draws.
    // Each signal is emitted when its queue was empty, so one is on the way for everything queued.
    connect(this, &TfFormMain::statusQueued, this, &TfFormMain::DrainStatuses, Qt::QueuedConnection);
    // If the timer is already running, it covers this traffic too. Otherwise it starts with the
    // delay trafficSpacing_ computes from the draw clock and TrafficTimerMs, and
    // tAddOriglioItemTimer takes everything queued up to then.
    connect(this, &TfFormMain::trafficQueued, this, [this] {
        if (!tAddOriglioItem_->isActive())
            tAddOriglioItem_->start(static_cast<int>(trafficSpacing_.DelayMs(DrawClockMs(), TrafficTimerMs)));
    }, Qt::QueuedConnection);
    connect(this, &TfFormMain::unknownRequestsQueued, this, [this] {
        if (!tUnknownRefresh_->isActive())
            tUnknownRefresh_->start(static_cast<int>(unknownSpacing_.DelayMs(DrawClockMs(), 0)));
    }, Qt::QueuedConnection);
    // The pending flag is cleared before Refresh, so a row added later sends a new signal and is
    // not lost.
    connect(tUnknownRefresh_, &QTimer::timeout, this, [this] {
        unknownSpacing_.Drawn(DrawClockMs());
        unknownRefreshPending_.store(false);
        lwUnknownRequests_->Refresh();
    });

    connect(cmdStart_, &QPushButton::clicked, this, &TfFormMain::cmdStartClick);
    connect(cmdStop_, &QPushButton::clicked, this, &TfFormMain::cmdStopClick);
    connect(cmdReset_, &QPushButton::clicked, this, &TfFormMain::cmdResetClick);
    connect(tAddOriglioItem_, &QTimer::timeout, this, &TfFormMain::tAddOriglioItemTimer);
    connect(tTimerActualRequest_, &QTimer::timeout, this, &TfFormMain::tTimerActualRequestTimer);
    connect(tMyTimer_, &QTimer::timeout, this, &TfFormMain::tMyTimerTimer);
    // valueChanged fires on setValue too, which is why OptionsLoaded blocks these signals.
    connect(seResetTimeout_, &QSpinBox::valueChanged, this, &TfFormMain::seResetTimeoutChange);
    connect(seDefaultLenght_, &QSpinBox::valueChanged, this, &TfFormMain::seDefaultLenghtChange);
    connect(cbAutoAnswer_, &QCheckBox::clicked, this, &TfFormMain::cbAutoAnswerClick);
    connect(mOriglioEnabled_, &QAction::toggled, this, [this](bool on) { traffic_.SetEnabled(on); });
    // A change in the scan options group is read into a copy of the controller's options and
    // stored back.
    connect(scanOptions_, &ScanOptionsGroup::changed, this,
            [this] { ChangeOptions([&](SystemOptions& o) { scanOptions_->Apply(o); }); });
}

// Milliseconds since the constructor started drawClock_.
std::uint64_t TfFormMain::DrawClockMs() const { return static_cast<std::uint64_t>(drawClock_.elapsed()); }

// Catches std::exception only and shows its message; the handler's flags keep their defaults, so a
// throwing query counts as refused.
void TfFormMain::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        dialogs_.ShowMessage(ExceptionMessage(e));
    }
}

// ---- WindowHooks --------------------------------------------------------------------------------

void TfFormMain::Pump() {
    // The loading passes pump once per entry, tens of thousands of times in a large simulation;
    // the window repaints and takes commands as well at a few pumps a frame.
    const std::uint64_t now = CurrentClock().NowMs();
    // The first call always pumps because lastPumpMs_ is empty. A call closer than PumpIntervalMs
    // to the last pump that ran returns without processing events.
    if (lastPumpMs_ && now - *lastPumpMs_ < PumpIntervalMs) return;
    lastPumpMs_ = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TfFormMain::SetCaption(const std::string& caption) { setWindowTitle(Q(caption)); }

void TfFormMain::AddMessage(const std::string& line) { mMessages_->appendPlainText(Q(line)); }

// The PSI page gets the focus only while its tab is current; other pages are left alone.
void TfFormMain::Focus(FocusTarget target) {
    if (target == FocusTarget::TrafficLog) {
        reOriglio_->setFocus();
    } else if (pgPageControl_->currentIndex() == static_cast<int>(FormPage::PSI)) {
        Page(FormPage::PSI)->setFocus();
    }
}

void TfFormMain::OptionsLoaded(const SystemOptions& options, std::int32_t multiAnswerNum) {
    {
        // The controller holds these values already; only the timer follows them.
        const QSignalBlocker a(seResetTimeout_), b(seDefaultLenght_), c(cbAutoAnswer_);
        seResetTimeout_->setValue(options.ResetTimeout);
        seDefaultLenght_->setValue(options.DefaultLength);
        cbAutoAnswer_->setChecked(options.AutoAnswer);
    }
    scanOptions_->Show(options);
    // setValue's signal was blocked, so the reset timer is set up again here from the new timeout.
    UpdateActualRequestTimer();
    multiAnswerNum_ = multiAnswerNum;
    // The answer columns of the unknown-request list and the answer rows of the errors page follow
    // multiAnswerNum.
    lwUnknownRequests_->SetAnswerColumns(multiAnswerNum);
    errorsPage_->SetAnswerRows(multiAnswerNum);
}

void TfFormMain::NoSimulationLoaded() {
    // What the ended engine reported before it was joined comes first; nothing of it follows.
    DrainStatuses();
    // With no engine, none of the three buttons can act.
    for (QPushButton* button : {cmdStart_, cmdStop_, cmdReset_}) button->setEnabled(false);
    AddMessage(NoSimulationMessage);
}

// ---- the engine's callbacks (any thread) --------------------------------------------------------

void TfFormMain::OnThreadStatus(std::int32_t status) {
    // Only the low byte counts: for example, 0x0105 gives 0x05.
    const std::uint8_t code = StatusCode(status);
    lastStatus_.store(code);
    // The error text belongs to this status; a later one may replace it before the window draws.
    std::string errorText;
    // With no engine the error text stays empty.
    if (StatusNeedsErrorText(code))
        if (TKRIXCommunicationThread* engine = controller_->Engine()) errorText = engine->GetErrorText();
    bool wake = false;
    {
        std::lock_guard lock(statusMutex_);
        // wake is true only for the first status in an empty queue. Later statuses join that queue
        // and wait for the same DrainStatuses call.
        wake = statuses_.empty();
        statuses_.push_back({code, std::move(errorText)});
    }
    if (wake) emit statusQueued();
}

void TfFormMain::AddOriglioItem(const std::string& request, const std::string& answer, int kind,
                                const std::string& info) {
    try {
        // The signal goes out only when Record returns true. An exception becomes a queued box
        // instead of reaching the engine's thread.
        if (traffic_.Record(request, answer, kind, info)) emit trafficQueued();
    } catch (const std::exception& e) {
        ShowMessage("AddOriglioItem Function >> " + ExceptionMessage(e));
    }
}

void TfFormMain::AddUnknownRequest(const TBaseItem& item) {
    try {
        TStringList answers;
        // Copies at most AnswerCount answers and never more than Answers holds: a count of 3 with
        // 2 answers copies 2, and a count of 0 or less copies none.
        for (std::int32_t j = 0; j < item.AnswerCount && j < static_cast<std::int32_t>(item.Answers.size()); ++j)
            answers.push_back(item.Answers[static_cast<std::size_t>(j)].PlainText);
        // One refresh on the way draws every row added before it runs.
        if (unknown_.AddReported(item.PlainText, answers) && !unknownRefreshPending_.exchange(true))
            emit unknownRequestsQueued();
    } catch (const std::exception& e) {
        ShowMessage(AddUnknownRequestFailure + ExceptionMessage(e));
    }
}

std::optional<TStringList> TfFormMain::GetUnknownAnswer(const std::string& request) {
    try {
        return unknown_.Answers(request);
    } catch (const std::exception& e) {
        const auto* ours = dynamic_cast<const Exception*>(&e);
        ShowMessage(GetUnknownAnswerFailure + ExceptionMessage(e) + "\n\n" + "An exception of type " +
                    (ours ? ours->Type() : std::string(typeid(e).name())) + "\nwas thrown by line " +
                    std::to_string(ours ? ours->Line() : 0) + "\nof file " + (ours ? ours->File() : std::string()));
        return std::nullopt;
    }
}

// ---- status messages and engine control ---------------------------------------------------------

void TfFormMain::DrainStatuses() {
    // The queue is swapped out under the lock and drawn outside it, so the engine thread is not
    // held while the window draws; statuses are drawn in the order they were reported.
    std::deque<QueuedStatus> statuses;
    {
        std::lock_guard lock(statusMutex_);
        statuses.swap(statuses_);
    }
    for (const QueuedStatus& status : statuses) {
        const std::optional<StatusReport> report = ReportOfStatus(status.Code, status.ErrorText);
        if (!report) continue;
        for (const std::string& line : report->Lines) AddMessage(line);
        // Keep leaves a button as it is; Enable and Disable set it.
        cmdStart_->setEnabled(Applied(report->Start, cmdStart_->isEnabled()));
        cmdStop_->setEnabled(Applied(report->Stop, cmdStop_->isEnabled()));
        cmdReset_->setEnabled(Applied(report->Reset, cmdReset_->isEnabled()));
    }
}

// Without an engine the click does nothing.
void TfFormMain::cmdStartClick() {
    if (TKRIXCommunicationThread* engine = controller_->Engine())
        if (!engine->Start()) dialogs_.ShowMessage(StartRefusedMessage);
}

void TfFormMain::cmdStopClick() {
    if (TKRIXCommunicationThread* engine = controller_->Engine())
        if (!engine->Stop()) dialogs_.ShowMessage(StopRefusedMessage);
}

void TfFormMain::cmdResetClick() {
    Guarded([&] { controller_->Reset(); });
    // Runs even when Reset threw, because Guarded has already handled the exception.
    errorsPage_->ShowEngineAnswer(); // no engine answers now
}

void TfFormMain::mKRIXCOMPortClick() {
    Guarded([&] {
        ProgramSettings& program = controller_->Program();
        // nullopt means the operator cancelled, and the setting is left as it was.
        const std::optional<std::string> port = dialogs_.InputBox(KrixPortTitle, KrixPortPrompt, program.DefaultPort());
        if (!port) return;
        program.SetDefaultPort(*port);
        // A running engine keeps its old port, so the warning asks for a reload.
        if (controller_->Engine() != nullptr) dialogs_.Warning(KrixPortReloadWarning);
    });
}

void TfFormMain::mZULMCOMPortClick() {
    Guarded([&] {
        ProgramSettings& program = controller_->Program();
        const std::optional<std::string> port = dialogs_.InputBox(ZulmPortTitle, ZulmPortPrompt, program.ZulmPort());
        if (!port) return;
        program.SetZulmPort(*port);
        // The open port is the old one: scanning goes off, and the next switch-on opens the new.
        errorsPage_->StopScanning();
        zulm_.SetPortName(*port);
    });
}

// ---- the traffic log --------------------------------------------------------------------------

void TfFormMain::tAddOriglioItemTimer() {
    // The timer works as a one-shot: the next trafficQueued signal starts it again.
    tAddOriglioItem_->stop();
    trafficSpacing_.Drawn(DrawClockMs());
    std::size_t dropped = 0;
    const std::vector<TrafficEvent> events = traffic_.TakeAll(&dropped);
    std::vector<LogLine> lines;
    // The count of dropped events goes before the events drawn in this tick.
    if (dropped > 0) lines.push_back(DroppedEventsLine(dropped));
    // BeginBurst and EndBurst bracket every Add of this tick; EndBurst runs even if an event's
    // drawing threw, since each event is caught on its own.
    actual_->BeginBurst();
    for (const TrafficEvent& event : events) {
        try {
            DrawTrafficEvent(event, lines);
        } catch (const std::exception& e) {
            // Queued like the engine's boxes: the next events are drawn meanwhile.
            ShowMessage("AddOriglioItemTimer Function error:\n" + ExceptionMessage(e));
        }
    }
    // The status bar shows the last event's info; the log takes the burst in one insertion.
    if (!events.empty()) panels_[1]->setText(Q(events.back().Info));
    // Called even when lines is empty.
    origlio_->Append(lines);
    actual_->EndBurst();
}

void TfFormMain::DrawTrafficEvent(const TrafficEvent& event, std::vector<LogLine>& lines) {
    // Counts events, not lines.
    if (CountsAsFaultReading(event.Info)) ++faultReadingCount_;
    for (const LogLine& line : LinesOf(event)) {
        lines.push_back(line);
        const bool requestLine = line.Style == LogLineStyle::RequestStored || line.Style == LogLineStyle::RequestFailed ||
                                 line.Style == LogLineStyle::RequestAuto;
        // Each request-style line of an event that enters the actual requests adds that event's
        // divided packet, so two such lines add it twice.
        if (requestLine && EntersActualRequests(event)) actual_->Add(DividePacket(event.Request));
    }
}

// Each tick removes one entry, the oldest.
void TfFormMain::tTimerActualRequestTimer() { actual_->RemoveOldest(); }

void TfFormMain::UpdateActualRequestTimer() {
    const int seconds = seResetTimeout_->value();
    // For example, 5 gives 5000 ms. 0 stops the timer, and the entries then stay until they are
    // cleared.
    tTimerActualRequest_->setInterval(seconds * 1000);
    if (seconds != 0) tTimerActualRequest_->start();
    else tTimerActualRequest_->stop();
}

// Read, change and store the whole options record, so a change touches only its own field.
void TfFormMain::ChangeOptions(const std::function<void(SystemOptions&)>& change) {
    SystemOptions options = controller_->Options();
    change(options);
    controller_->SetOptions(options);
}

void TfFormMain::seResetTimeoutChange() {
    // The timer follows the spin box before the value is stored.
    UpdateActualRequestTimer();
    ChangeOptions([&](SystemOptions& o) { o.ResetTimeout = seResetTimeout_->value(); });
}

void TfFormMain::seDefaultLenghtChange() {
    ChangeOptions([&](SystemOptions& o) { o.DefaultLength = seDefaultLenght_->value(); });
}

void TfFormMain::cbAutoAnswerClick() {
    ChangeOptions([&](SystemOptions& o) { o.AutoAnswer = cbAutoAnswer_->isChecked(); });
}

void TfFormMain::mAcualRequestClearClick() {
    actual_->Clear();
}

void TfFormMain::mClearOriglioClick() { origlio_->Clear(); }

void TfFormMain::mUnknownRequestClearClick() { lwUnknownRequests_->ClearRows(); }

void TfFormMain::mOriglioSaveClick() {
    const std::optional<std::string> file = dialogs_.SaveFile({LogSaveFilter, LogSaveExtension, LogSaveName});
    if (!file) return;
    Guarded([&] { SaveLog(origlio_->Lines(), reOriglio_->font(), *file); });
}

// ---- the "&Data" menu ---------------------------------------------------------------------------

bool TfFormMain::WritePageEdits() {
    // Each page writes what it holds, whatever the others did.
    const bool psi = psiPage_->FlushEdits();
    // Separate statements, so every page flushes even when an earlier one failed.
    const bool errors = errorsPage_->FlushEdits();
    const bool activations = activationsPage_->FlushEdits();
    return psi && errors && activations;
}

void TfFormMain::mLoadIniClick() {
    // Asked while the pages still show the edits; a Cancel leaves them as they are.
    bool go = false;
    // The controller is told whether any write failed. If it throws or refuses, go stays false and
    // nothing changes.
    Guarded([&] { go = controller_->MayLoadAnother(!WritePageEdits()); });
    if (!go) return;
    // Every page is emptied before Load and rebuilt after it, even when Load threw.
    psiPage_->BeginLoad();
    errorsPage_->BeginLoad();
    activationsPage_->BeginLoad();
    Guarded([&] { controller_->Load(); });
    psiPage_->Rebuild();
    errorsPage_->Rebuild();
    activationsPage_->Rebuild();
    ShowSystemInfo();
}

void TfFormMain::mReloadSystemClick() { Guarded([&] { controller_->ReloadSystem(); }); }

void TfFormMain::mSaveIniClick() {
    // Save goes ahead even when a page's write failed.
    WritePageEdits();
    Guarded([&] { controller_->Save(); });
}

void TfFormMain::mSaveAsIniClick() {
    WritePageEdits();
    Guarded([&] { controller_->SaveAs(); });
}

// Not guarded: an exception here is not caught in this method.
void TfFormMain::mReloadClick() { controller_->Reload(); }

void TfFormMain::mExitClick() {
    bool exit = false;
    Guarded([&] { exit = controller_->Exit(!WritePageEdits()); });
    if (!exit) return;
    // closeEvent sees closing_ and accepts at once, so on this path FormClose does not stop the
    // timers or call controller Close.
    DetachPages();
    // The controller has ended and joined the engine; the window closes without asking again.
    closing_ = true;
    close();
    // Ends the application's event loop with code 0.
    QCoreApplication::exit(0);
}

void TfFormMain::ShowSystemInfo() {
    const SystemInfo& info = controller_->Info();
    lblMaker_->setText(Q(info.Maker));
    lblSystemNum_->setText(Q(info.SystemNumber));
    lblSetMUX_->setText(Q(info.SetMux));
    lblProtocolType_->setText(Q(info.ProtocolType));
    // Reads the first BusLabelCount entries of info.Bus.
    for (std::size_t i = 0; i < BusLabelCount; ++i) {
        lblDescInfo_[i]->setText(Q(info.Bus[i].Description));
        lblInfo_[i]->setText(Q(info.Bus[i].Value));
    }
    lblIndex_->setText(Q(info.Index));
    lblProtocolDescription_->setText(Q(info.ProtocolDescription));
    lblNotes_->setText(Q(info.Notes));
}

// ---- the window ---------------------------------------------------------------------------------

void TfFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    UpdateActualRequestTimer();
    // Fills the memory panel at once instead of waiting for the first tick.
    tMyTimerTimer();
}

void TfFormMain::tMyTimerTimer() {
    // When no load can be read, the panel keeps its last text.
    if (const std::optional<int> load = ReadMemoryLoad()) panels_[2]->setText(Q(MemoryStatusText(*load)));
}

bool TfFormMain::eventFilter(QObject* watched, QEvent* event) {
    // Key preview: the window sees each key before the focused control, which still gets it.
    // Qt offers a key to the focused control's parents in turn; the press is handled once (the
    // same event object with the same time stamp is the same press).
    if (event->type() == QEvent::KeyRelease) {
        // A release clears the remembered press, so the next press counts even if its event object
        // sits at the same address.
        lastKey_ = nullptr;
    } else if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
               static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key != lastKey_ || key->timestamp() != lastKeyStamp_) {
            lastKey_ = key;
            lastKeyStamp_ = key->timestamp();
            FormKeyDown(*key, watched);
        }
    }
    // The base filter passes the event on, so the target widget still gets the key.
    return QMainWindow::eventFilter(watched, event);
}

void TfFormMain::FormKeyDown(const QKeyEvent& event, const QObject* target) {
    switch (event.key()) {
    case Qt::Key_Escape:
        if (cmdStop_->isEnabled()) cmdStopClick();
        break;
    case Qt::Key_Insert: {
        // In the activation lists Insert inserts a row: switching the mode as well would make the
        // hex editors insert where the operator expects them to overwrite. Shift+Insert pastes
        // and Ctrl+Insert copies: a paste into a hex editor goes in the mode the operator sees.
        const auto* list = dynamic_cast<const ReportList*>(target);
        // The keypad modifier is ignored, so Insert on the numeric keypad also counts as a plain
        // Insert.
        const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // Toggles between 1 (overwrite) and 0 (insert).
        if (plain && (list == nullptr || !ReportList::OwnsKey(event))) overwrite_ = overwrite_ == 1 ? 0 : 1;
        break;
    }
    case Qt::Key_F9:
        if (cmdStart_->isEnabled()) cmdStartClick();
        break;
    default:
        break;
    }
    // The mode panel is rewritten after every previewed key, whether or not the key changed the
    // mode.
    panels_[0]->setText(overwrite_ == 1 ? OverwriteText : InsertText);
}

void TfFormMain::closeEvent(QCloseEvent* event) {
    // closing_ is set by the Exit path and by an earlier accepted close.
    if (closing_) {
        event->accept();
        return;
    }
    bool yes = false;
    // The controller decides with knowledge of whether any page's write failed; a throwing query
    // keeps the window open.
    Guarded([&] { yes = controller_->CloseQuery(!WritePageEdits()); });
    if (!yes) {
        event->ignore();
        return;
    }
    FormClose();
    closing_ = true;
    event->accept();
}

void TfFormMain::FormClose() {
    // The timers stop first, so no tick draws into pages that are about to be detached.
    tAddOriglioItem_->stop();
    tUnknownRefresh_->stop();
    tTimerActualRequest_->stop();
    tMyTimer_->stop();
    DetachPages();
    Guarded([&] { controller_->Close(); });
}

void TfFormMain::DetachPages() {
    // Only the errors and activations pages are detached here.
    errorsPage_->Detach();
    activationsPage_->Detach();
}
