/*
 * Runs one simulation's engine. The constructor reads the PROTOCOL section of the simulation file
 * and the protocol table beside it, loads the link and checksum libraries, picks the bus routines,
 * selects the frame codec over its own context and binds the link's frame functions process-wide;
 * the destructor and EndLink undo those bindings only where they still refer to this engine. The
 * window's commands move one atomic status byte, and each change fires its event under the same
 * lock. The engine's thread builds the store and request loop in StartUp, suspends until the
 * window resumes it, then runs RunPass repeatedly, entering each result only while the status is
 * still the one it worked on.
 */
#include "KRIXCommunicationThread.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <typeinfo>

#include "BusLink.h"
#include "Exception.h"
#include "IniFile.h"
#include "MessageSink.h"
#include "ProtocolSelection.h"

namespace {

// Both paths are relative to the simulation file's folder, not to the program's folder.
constexpr const char* ProtocolTableName = "Default_file/protocol.ini";
constexpr const char* DataFolderName = "Default_file/";

// Rows indexed by the negated error code of the device link.
TStringList DeviceErrorRows() {
    // Sixteen rows, so every negated code from -1 to -15 indexes inside the list; the rows left
    // unset stay empty, and GetErrorText reports them as unknown.
    TStringList rows(16);
    rows[1] = "Open COM";
    rows[2] = "Generic error";
    rows[3] = "Compact flash KRIX not ready";
    rows[4] = "File system error on compact flash KRIX";
    rows[5] = "KRIX error";
    rows[8] = "Master BlueTooth not responding";
    rows[9] = "Slave BlueTooth not responding";
    rows[10] = "Master BlueTooth not connected";
    rows[14] = "Incorrect step (sequence command NOT OK)";
    return rows;
}

// "sims/a.ini" gives "sims/"; a bare "a.ini" gives the empty text, so the paths built from it are
// relative to the working directory.
std::string FolderOf(const std::string& fileName) {
    const std::string parent = std::filesystem::path(fileName).parent_path().string();
    return parent.empty() ? std::string() : parent + "/";
}

// A missing key reads as "00", and the text is cut to FmtTextRoom (9) characters, so no more than
// nine characters ever reach ParseHexValue.
std::uint32_t ReadHexKey(const TCustomIniFile& ini, const char* key) {
    std::string text = ini.ReadString("PROTOCOL", key, "00");
    if (text.size() > FmtTextRoom) text.resize(FmtTextRoom);
    return ParseHexValue(text);
}

} // namespace

TKRIXCommunicationThread::TKRIXCommunicationThread(bool createSuspended,
                                                   const TProtocolStructure& protocol,
                                                   TCustomIniFile& simulation,
                                                   std::string programFolder)
    // Always created suspended: the thread must not run before this object is complete.
    : TThread(true, EngineThreadName), protocol_(protocol), simulation_(simulation),
      programFolder_(std::move(programFolder)), simulationFolder_(FolderOf(simulation.FileName())),
      random_(std::random_device{}()) {
    // The table is checked before any library is loaded, so a missing file raises before anything
    // else is acquired.
    const std::string tablePath = simulationFolder_ + ProtocolTableName;
    if (!std::filesystem::is_regular_file(tablePath))
        throw Exception("Cannot find file " + tablePath + "!");
    protocolTable_ = std::make_unique<TIniFile>(tablePath);

    // codec_ is filled completely here, because SelectCodec later keeps a reference to it rather
    // than a copy; the checksum routine comes from RxStructure and serves answers as well.
    codec_.Protocol = protocol_;
    codec_.Fmt_Tx = ReadHexKey(simulation_, "Fmt_Tx");
    codec_.Tgt = ReadHexKey(simulation_, "Tgt");
    codec_.Src = ReadHexKey(simulation_, "Src");
    codec_.Len_Header_Rx = simulation_.ReadInteger("PROTOCOL", "Len_Header_Rx", 0);
    codec_.Len_Header_Tx = simulation_.ReadInteger("PROTOCOL", "Len_Header_Tx", 0);
    deviceErrorTexts_ = DeviceErrorRows();

    link_ = LoadKrixInterface(linkLibrary_, programFolder_);
    codec_.ChecksumFunction = LoadChecksum(checksumLibrary_, programFolder_, protocol_.RxStructure.ChsFunction);
    // The checksum library stays loaded for the life of the process: the codec may still hold
    // its routine while the next engine is built.
    checksumLibrary_.Keep();

    // The PROTOCOL key of the simulation names the section, and SelectProtocol reads that
    // section's integer keys through the lambda; any routine that resolves to null makes the
    // protocol unsupported.
    const std::string section =
        ProtocolSectionName(simulation_.ReadString("PROTOCOL", "PROTOCOL", ""));
    selection_ = SelectProtocol([&](const char* key, std::int32_t def) {
        return protocolTable_->ReadInteger(section, key, def);
    });
    unknownRule_ = UnknownRuleFor(selection_.UnknownRule);
    rxAnswerFunction_ = RxRoutineFor(selection_.RxSelector);
    txComposerFunction_ = TxRoutineFor(selection_.TxSelector);
    if (!unknownRule_ || !rxAnswerFunction_ || !txComposerFunction_)
        throw Exception("Not supported protocol!");

    // store_ keeps a pointer to rules_. Because store_ is declared after rules_, it is destroyed
    // first.
    rules_ = MessageRules(selection_, codec_);
    store_.SetRules(&rules_);

    // The process-wide codec selection and bus bindings change only after every earlier step has
    // passed.
    SelectCodec(&codec_, selection_.PackPair);
    BindBusFrames(link_.TxFrame, link_.RxFrame);
    BindBusWait(link_.WaitRxFrame);

    if (!createSuspended) Resume();
}

// The thread is joined first, so it no longer packs or uses the link when the link ends and the
// codec selection is dropped.
TKRIXCommunicationThread::~TKRIXCommunicationThread() {
    StopAndJoin();
    EndLink();
    ClearCodec(&codec_);
}

// Returns at once when the link library is not open. The frames are unbound only when the bound
// TxFrame is still this link's.
void TKRIXCommunicationThread::EndLink() {
    if (!linkLibrary_.IsOpen()) return;
    // A newer engine may have bound its own frames; only ours are taken away.
    if (BoundTxFrame() == link_.TxFrame) {
        BindBusFrames(nullptr, nullptr);
        BindBusWait(nullptr);
    }
    link_ = KrixLinkFunctions{};
    linkLibrary_.Close();
}

// ---- commands -------------------------------------------------------------------------------

bool TKRIXCommunicationThread::SetComPort(const std::string& port) {
    // The text must be longer than three characters and begin with "COM", and at least one digit
    // must parse without overflow. "COM12" gives 12, "COM5a" gives 5, and "COMx" keeps the old
    // port; the status becomes InitLink in every case.
    if (port.size() > 3 && port.compare(0, 3, "COM") == 0) {
        const char* digits = port.c_str() + 3;
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(digits, &end, 10);
        if (end != digits && errno == 0 && n >= INT32_MIN && n <= INT32_MAX)
            comPort_.store(static_cast<std::int32_t>(n));
    }
    SetStatus(SimulatorStatus::InitLink);
    return true;
}

// Start and Stop act only from Ready and Running respectively; from any other status they return
// false and fire no event.
bool TKRIXCommunicationThread::Start() {
    return EnterResult(SimulatorStatus::Ready, SimulatorStatus::StartRequested);
}

bool TKRIXCommunicationThread::Stop() {
    return EnterResult(SimulatorStatus::Running, SimulatorStatus::StopRequested);
}

bool TKRIXCommunicationThread::Reset() {
    SetStatus(SimulatorStatus::ResetRequested);
    return true;
}

// A change and its event go together under one lock: otherwise the window's Stop could slip in
// between the engine's "running" and its event, and the window would see 7 before 11 and end on a
// status line that no longer holds. The callbacks only queue, so holding the lock through them is safe.
void TKRIXCommunicationThread::SetStatus(std::uint8_t code) {
    std::lock_guard lock(statusChange_);
    status_.store(code);
    FireStatus(code);
}

// expected is a copy, so the current value that compare_exchange writes into it on failure is
// discarded.
bool TKRIXCommunicationThread::EnterResult(std::uint8_t expected, std::uint8_t code) {
    std::lock_guard lock(statusChange_);
    if (!status_.compare_exchange_strong(expected, code)) return false;
    FireStatus(code);
    return true;
}

// -8 gives "Master BlueTooth not responding", -6 hits an empty row and gives "Unknown error: -6",
// and 0, any positive value or any value below -15 gives "Generic error!".
std::string TKRIXCommunicationThread::GetErrorText() const {
    const std::int32_t e = lastError_.load();
    if (e >= -15 && e <= -1) {
        const std::string& row = deviceErrorTexts_[static_cast<std::size_t>(-e)];
        return row.empty() ? "Unknown error: " + std::to_string(e) : row;
    }
    return "Generic error!";
}

// ---- callbacks ------------------------------------------------------------------------------

void TKRIXCommunicationThread::SetOnStatusChange(StatusChangeCallback callback) {
    // Install and Snapshot share callbackMutex_, so a callback is replaced only between two calls,
    // never during one.
    Install(onStatusChange_, std::move(callback));
}
void TKRIXCommunicationThread::SetOnAddOriglioItem(AddOriglioItemCallback callback) {
    Install(onAddOriglioItem_, std::move(callback));
}
void TKRIXCommunicationThread::SetOnAddUnknownRequest(AddUnknownRequestCallback callback) {
    Install(onAddUnknownRequest_, std::move(callback));
}
void TKRIXCommunicationThread::SetOnGetUnknownAnswer(GetUnknownAnswerCallback callback) {
    Install(onGetUnknownAnswer_, std::move(callback));
}

void TKRIXCommunicationThread::FireStatus(std::int32_t code) {
    if (auto cb = Snapshot(onStatusChange_)) cb(code);
}

void TKRIXCommunicationThread::FireOriglio(const std::string& request, const std::string& answer,
                                           int type, const std::string& info) {
    if (auto cb = Snapshot(onAddOriglioItem_)) cb(request, answer, type, info);
}

void TKRIXCommunicationThread::FireUnknownRequest(const TBaseItem& item) {
    if (auto cb = Snapshot(onAddUnknownRequest_)) cb(item);
}

// With no callback installed the result is nullopt, the same as for a request the window does not
// list.
std::optional<TStringList> TKRIXCommunicationThread::FireGetUnknownAnswer(const std::string& request) {
    if (auto cb = Snapshot(onGetUnknownAnswer_)) return cb(request);
    return std::nullopt;
}

// ---- the unknown-request rule ---------------------------------------------------------------

std::unique_ptr<TBaseItem> TKRIXCommunicationThread::UnknownRequestFunction(std::int32_t* length,
                                                                            const std::string& wireText) {
    // Both options are read again on every call, because the window may change them while the
    // engine is running. A DefaultLength of zero or below passes through unchanged; only positive
    // lengths are capped.
    ruleContext_.AutoAnswer = AutoAnswer.load() != 0;
    // An automatic answer is no longer than the protocol carries, nor of a length its unit would
    // frame as something else (CAN_VAG): it must go out.
    const std::int32_t wanted = DefaultLength.load();
    ruleContext_.DefaultLength = wanted <= 0 ? wanted : rules_.LongestAnswer(0, RequestType::Unnamed, wanted);
    return unknownRule_(ruleContext_, length, wireText);
}

// ---- the thread -----------------------------------------------------------------------------

bool TKRIXCommunicationThread::Pause(std::uint32_t ms) { return SleepOrTerminated(ms); }

// When the link has no WaitRxFrame, the real-clock flag and the Pause fallback let AwaitBusFrame
// sleep instead.
bool TKRIXCommunicationThread::WaitForFrame(std::uint32_t ms) {
    Clock& clock = CurrentClock();
    return AwaitBusFrame(ms, link_.WaitRxFrame, clock, IsRealClock(clock),
                         [this](std::uint32_t rest) { return Pause(rest); });
}

// Runs on the engine's thread. Limits is copied once, so a later write by the window does not
// change the tables or MaxAnsLen already in use.
void TKRIXCommunicationThread::StartUp() {
    SetName(EngineThreadName);
    // A unit in the middle of a transfer waits seconds for the tester; an ending engine cannot.
    SetBusStopCheck([this] { return Terminated(); });
    status_.store(SimulatorStatus::Idle); // without an event
    const TStoreLimits limits = Limits;
    codec_.MaxAnsLen = limits.MaxAnsLen;
    store_.CreateStructures(limits);

    ruleContext_.SIDPos = SIDPos;
    ruleContext_.Limits = limits;
    // The lambdas capture this; Execute resets loop_ before returning, so none of them outlives
    // the thread's run.
    ruleContext_.GetUnknownAnswer = [this](const std::string& r) { return FireGetUnknownAnswer(r); };
    ruleContext_.GetAnswerCopy = [this](const std::string& w, TBaseItem& out) {
        return store_.GetAnswerInto(w, out);
    };
    // Only the low byte of each 32-bit draw is kept.
    ruleContext_.Random = [this] { return static_cast<std::uint8_t>(random_() & 0xFF); };

    RequestLoopLinks links;
    links.Rx = rxAnswerFunction_;
    links.Tx = txComposerFunction_;
    links.Store = &store_;
    links.UnknownRequest = [this](std::int32_t* length, const std::string& text) {
        return UnknownRequestFunction(length, text);
    };
    links.AddOriglioItem = [this](const std::string& q, const std::string& a, int t, const std::string& i) {
        FireOriglio(q, a, t, i);
    };
    links.AddUnknownRequest = [this](const TBaseItem& item) { FireUnknownRequest(item); };
    links.Pause = [this](std::uint32_t ms) { return Pause(ms); };
    links.WaitFrame = [this](std::uint32_t ms) { return WaitForFrame(ms); };
    // Tells the loop whether a frame wait can end early or is only a plain pause.
    links.FramesSignalled = link_.WaitRxFrame != nullptr;
    loop_ = std::make_unique<RequestLoop>(limits, std::move(links));
}

void TKRIXCommunicationThread::Execute() {
    try {
        StartUp();
    } catch (const std::exception& e) {
        ShowMessage("KRIXCommunication Thread >> Execute >> " + ExceptionMessage(e));
        EndLink();
        return;
    }
    storesReady_.store(true);
    Suspend(); // the window registers the simulation meanwhile and resumes us

    while (!Terminated()) {
        std::this_thread::yield();
        try {
            RunPass();
        } catch (const Exception& e) {
            ReportFailedPass(e.Message(), e.Type(), e.Line(), e.File());
        } catch (const std::exception& e) {
            ReportFailedPass(e.what(), typeid(e).name(), 0, "");
        }
    }

    // Takes the ECU off the bus, deletes the device thread and closes the library before the loop
    // and its captured lambdas are dropped.
    EndDeviceLink();
    EndLink();
    loop_.reset();
}

// The flag is cleared first, so a second call does nothing. When the stop command fails no poll is
// made; otherwise polling stops at the first answer that is not pending, or after EcuStopPolls
// polls.
void TKRIXCommunicationThread::TakeEcuOffBus() {
    if (!linkInitialised_) return;
    linkInitialised_ = false;
    // Polled without the pauses, which end at once while the engine is ending; the link paces
    // each poll itself.
    if (!link_.StartStop_Ecu(0)) return;
    for (int poll = 0; poll < EcuStopPolls; ++poll)
        if (link_.StatusTransparent() != TransparentPending) return;
}

void TKRIXCommunicationThread::EndDeviceLink() {
    TakeEcuOffBus();
    if (link_.DeleteThreadKrix) link_.DeleteThreadKrix();
}

// failedPasses_ is never reset, so the sixth failure in the thread's life (more than 5) terminates
// it.
void TKRIXCommunicationThread::ReportFailedPass(const std::string& message, const std::string& type,
                                                int line, const std::string& file) {
    ShowMessage("KRIXCommunication Thread >> Execute >> " + message + "\n\n" + "An exception of type " +
                type + "\nwas thrown by line " + std::to_string(line) + "\nof file " + file);
    if (++failedPasses_ > MaxFailedPasses) {
        ShowMessage("KRIXCommunication Thread >> Execute >> More than " + std::to_string(MaxFailedPasses) +
                    " errors: the simulation engine has stopped. Load the simulation again to restart it.");
        Terminate();
    }
}

// The status is read once per pass. A command given during the pass is handled on the next one,
// and EnterResult keeps it from being overwritten.
void TKRIXCommunicationThread::RunPass() {
    const std::uint8_t status = status_.load();
    switch (status) {
    case SimulatorStatus::Idle:
    case SimulatorStatus::Ready:
        Pause(IdlePassMs);
        break;
    case SimulatorStatus::InitLink:
        InitLink(status);
        break;
    case SimulatorStatus::ReloadLink:
        EndDeviceLink();
        InitLink(status);
        break;
    case SimulatorStatus::StartRequested:
        StartEcu();
        break;
    case SimulatorStatus::StopRequested:
        StopEcu();
        break;
    // Returns to Idle only when no command arrived during the reset, and fires no event.
    case SimulatorStatus::ResetRequested: {
        TakeEcuOffBus();
        link_.ResetKrix();
        std::uint8_t expected = SimulatorStatus::ResetRequested;
        status_.compare_exchange_strong(expected, SimulatorStatus::Idle); // without an event
        break;
    }
    case SimulatorStatus::Running:
        loop_->Pass(selection_.Mode);
        break;
    default:
        Pause(FailedStatePassMs); // the failed states wait for the operator
        break;
    }
}

// from is the status this pass was started for; the result replaces only that status. When
// CreateThreadKrix fails, lastError_ and linkInitialised_ keep their old values.
void TKRIXCommunicationThread::InitLink(std::uint8_t from) {
    bool ok = link_.CreateThreadKrix(comPort_.load(), 0);
    if (ok) {
        DeviceInitInput input;
        input.Simulation = &simulation_;
        input.SimulatorSystem = selection_.SimulatorSystem;
        input.DataFolder = simulationFolder_ + DataFolderName;
        input.Tgt = codec_.Tgt;
        input.Src = codec_.Src;
        ok = InitDevice(link_, input, device_, [this](std::uint32_t ms) { return Pause(ms); });
        lastError_.store(device_.LastError);
        linkInitialised_ = ok;
    }
    if (Terminated()) return; // ending: no result to report
    EnterResult(from, ok ? SimulatorStatus::Ready : SimulatorStatus::InitFailed);
}

// Waits 300 ms before each poll. A stop request ends the wait with TransparentPending, which
// callers check through Terminated before using it.
std::int32_t TKRIXCommunicationThread::PollTransparent() {
    std::int32_t s;
    do {
        if (!Pause(StartStopPollMs)) return TransparentPending;
        s = link_.StatusTransparent();
    } while (s == TransparentPending);
    return link_.StatusTransparent();
}

// ResetCycle runs before the device is asked to start. The outcome becomes Running only when
// StatusTransparent reports the start as accepted; a refused command or any other answer gives
// StartFailed.
void TKRIXCommunicationThread::StartEcu() {
    loop_->ResetCycle();
    if (!link_.StartStop_Ecu(1)) {
        EnterResult(SimulatorStatus::StartRequested, SimulatorStatus::StartFailed);
        return;
    }
    const std::int32_t s = PollTransparent();
    if (Terminated()) return;
    EnterResult(SimulatorStatus::StartRequested,
                s == TransparentAccepted ? SimulatorStatus::Running : SimulatorStatus::StartFailed);
}

// Both paths end in Ready. On success StopRequested moves straight to Ready; on failure the events
// 8 and then 4 fire. Each step applies only if the status is unchanged, so a Reset given meanwhile
// is kept.
void TKRIXCommunicationThread::StopEcu() {
    bool failed = !link_.StartStop_Ecu(0);
    if (!failed) {
        const std::int32_t s = PollTransparent();
        if (Terminated()) return;
        failed = s != TransparentAccepted;
    }
    std::uint8_t now = SimulatorStatus::StopRequested;
    if (failed) {
        EnterResult(SimulatorStatus::StopRequested, SimulatorStatus::StopFailed);
        now = SimulatorStatus::StopFailed;
    }
    EnterResult(now, SimulatorStatus::Ready);
}
