/*
 * Runs the driver thread and is the meeting point between the host's calls and that thread.
 * start() launches run(), which loops until the clock's stop request. Each turn runs a pending
 * initialisation, then either the transparent turn or an idle, then any stop command. Host calls
 * hand work over through atomics and the wake count, so a request ends the thread's idle at once.
 * Settings live under settingsMutex_, the device tables and live activation state under
 * tablesMutex_, and the init request and result under initMutex_. setRoutines and closeLink act
 * only while no thread runs.
 */
#include "TKrixThread.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <pthread.h>

// serial_ is built on clock_, and device_ on serial_ and clock_, so clock_ and serial_ must be
// declared before device_ for this order of construction to hold.
TKrixThread::TKrixThread(std::int32_t comPort, std::uint8_t autoScan, Clock* clock)
    : autoScan_(autoScan), comPort_(comPort), clock_(clock), serial_(&clock_), device_(serial_, clock_) {}

TKrixThread::~TKrixThread() {
    // Joined before any member goes: the serial link closes only after the loop has ended.
    shutdown();
    closeLink();
}

void TKrixThread::closeLink() {
    if (isRunning()) {
        qWarning("main: leggikrix: closeLink: the driver thread still runs");
        return;
    }
    // The stop request left by shutdown is cleared, so later pauses and a later start do not fail
    // at once.
    clock_.clearStop();
    serial_.end();
}

void TKrixThread::setRoutines(DriverRoutines routines) {
    if (isRunning()) {
        qWarning("main: leggikrix: setRoutines: the driver thread is already running");
        return;
    }
    routines_ = std::move(routines);
}

void TKrixThread::start() {
    if (isRunning())
        return;
    // The stop from an earlier shutdown is cleared, and the waiters that shutdown released are
    // admitted again, before the new thread can look at either.
    clock_.clearStop();
    transparent_.admitWaiters();
    // Cleared here, before the thread exists: cleared by the thread itself, a start of acquisition
    // the host makes right after CreateThreadKrix could be undone when the thread first runs.
    stepState_.store(0);
    acquisitionOn_.store(0);
    thread_ = std::thread([this] { run(); });
    // Linux limits thread names to 15 characters; this one fits.
    pthread_setname_np(thread_.native_handle(), "krix_driver");
}

void TKrixThread::shutdown() {
    // Waiters blocked on the transparent link are released before the stop and join, so none of
    // them can hold up the driver's exit. A second call finds the thread no longer joinable and
    // only releases and requests again.
    transparent_.releaseWaiters();
    clock_.requestStop();
    if (thread_.joinable())
        thread_.join();
}

// Each turn reads the wake count before it looks for work, so that a request raised while it
// looks ends the idle that follows at once.
void TKrixThread::run() {
    while (!clock_.stopRequested()) {
        const std::uint64_t seenWakes = clock_.wakeCount();
        bool initAsked = false;
        {
            // The request is read and cleared under the lock. A request raised while initialise
            // runs sets it again and is run on the next turn.
            std::lock_guard lock(initMutex_);
            initAsked = initRequest_ != 0;
            initRequest_ = 0;
        }
        if (initAsked) {
            // Without an initialise routine the request still ends, with InitNotBuilt as its
            // result, so getInitResult stops reporting running.
            std::int32_t result = InitNotBuilt;
            if (routines_.initialise)
                result = routines_.initialise(*this);
            else
                qWarning("main: leggikrix: run: no device initialisation in this build");
            std::lock_guard lock(initMutex_);
            if (initRequest_ == 0) // a request raised meanwhile keeps reporting "running"
                initResult_ = result;
        }
        // Checked again here so a stop raised during a long initialisation skips the idle and the
        // command.
        if (clock_.stopRequested())
            break;

        if (transparentFlag_.load()) {
            if (routines_.transparentTurn)
                routines_.transparentTurn(*this);
            else
                clock_.idleMs(TransparentIdleMs, seenWakes);
        } else {
            clock_.idleMs(IdleSleepMs, seenWakes);
        }

        // This is the other half of requestStop's handshake. Device control 1 is sent only outside
        // transparent mode, but the request is always cleared, so requestStop never waits for a
        // command that cannot be sent.
        if (commandRequest_.load() != 0) {
            if (!transparentFlag_.load())
                device_.DeviceControl(1, CommandAnswerTimeoutMs);
            commandRequest_.store(0);
            clock_.wake(); // requestStop waits for this
        }
    }
}

// Returns 0 once the driver has cleared the request and -1 after RequestStopTimeoutMs. Each idle
// waits only for the time left: with a timeout of 1000 and 300 already waited, the idle is 700.
// The wake count is read before the check, so a clear and wake that fall between them end the idle
// at once.
int TKrixThread::requestStop() {
    commandRequest_.store(1);
    clock_.wake();
    const std::uint64_t start = clock_.msecNow();
    for (;;) {
        const std::uint64_t seenWakes = clock_.wakeCount();
        if (commandRequest_.load() == 0)
            return 0;
        const std::uint64_t waited = clock_.msecNow() - start;
        if (waited >= RequestStopTimeoutMs)
            return -1;
        // When the idle reports failure, the outcome rests only on whether the driver cleared the
        // request by then.
        if (!clock_.idleMs(static_cast<std::uint32_t>(RequestStopTimeoutMs - waited), seenWakes))
            return commandRequest_.load() != 0 ? -1 : 0;
    }
}

void TKrixThread::requestInit(std::int32_t on) {
    {
        std::lock_guard lock(initMutex_);
        initRequest_ = on;
        // A nonzero request reports running from now on, until run stores the result. A zero
        // request only cancels a pending one and leaves the last result.
        if (on != 0)
            initResult_ = InitRunning;
    }
    clock_.wake();
}

std::int32_t TKrixThread::getInitResult() const {
    std::lock_guard lock(initMutex_);
    return initResult_;
}

int TKrixThread::setEcuData(std::int32_t programNumber, char letter, const QString& setMux) {
    programNumber_.store(programNumber);
    letter_.store(letter);
    std::lock_guard lock(settingsMutex_);
    setMux_ = setMux;
    return 0;
}

void TKrixThread::setDataDirectory(const QString& folder) {
    std::lock_guard lock(settingsMutex_);
    dataDirectory_ = folder;
}

void TKrixThread::setBluetoothAddress(const QString& address) {
    std::lock_guard lock(settingsMutex_);
    bluetoothAddress_ = address;
}

QString TKrixThread::bluetoothAddress() const {
    std::lock_guard lock(settingsMutex_);
    return bluetoothAddress_;
}

QString TKrixThread::setMuxText() const {
    std::lock_guard lock(settingsMutex_);
    return setMux_;
}

QString TKrixThread::dataDirectory() const {
    std::lock_guard lock(settingsMutex_);
    return dataDirectory_;
}

void TKrixThread::selectEcu(std::int32_t index) {
    selectedEcu_.store(index);
    stepState_.store(StepSelectEcu);
}

bool TKrixThread::takeActivationRequest() {
    std::uint8_t expected = LinkAsksActivation;
    // The compare-exchange lets only one caller take the request, and only while the link state
    // holds LinkAsksActivation.
    if (!ecuLinkState_.compare_exchange_strong(expected, 0))
        return false;
    stepState_.store(StepTakeActivation);
    return true;
}

int TKrixThread::setEcuDirectBlock(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3,
                                   std::uint32_t w4) {
    std::lock_guard lock(settingsMutex_);
    const std::uint32_t words[EcuDirectWords] = {w0, w1, w2, w3, w4};
    std::copy(std::begin(words), std::end(words), ecuDirectBlock_);
    // The flag is raised after the words are stored. SendEcuData clears it once the block is sent
    // or its kind is too low to send.
    ecuDirectBlockPending_.store(1);
    return 1;
}

bool TKrixThread::ecuDirectBlock(std::uint32_t (&words)[EcuDirectWords]) const {
    std::lock_guard lock(settingsMutex_);
    std::copy(std::begin(ecuDirectBlock_), std::end(ecuDirectBlock_), words);
    return ecuDirectBlockPending_.load() != 0;
}

void TKrixThread::muxRecord(std::uint8_t (&record)[FixedCommand::MuxRecordSize]) const {
    std::lock_guard lock(settingsMutex_);
    std::memcpy(record, muxRecord_, sizeof muxRecord_);
}

void TKrixThread::setMuxRecord(const std::uint8_t (&record)[FixedCommand::MuxRecordSize]) {
    std::lock_guard lock(settingsMutex_);
    std::memcpy(muxRecord_, record, sizeof muxRecord_);
}

int TKrixThread::startActivation() {
    std::lock_guard lock(tablesMutex_);
    // Returns -1 while an activation runs; otherwise every flag and the live state are reset under
    // the tables lock, and one value is awaited.
    if (activationRunning_.load())
        return -1;
    activationState_.store(0);
    activationStopRequest_.store(0);
    activationRunning_.store(1);
    valueWanted_.store(1);
    ActivationState& live = tables_.liveActivation;
    live.stateWord = 0;
    live.messageType = 0;
    live.inputMode = 0;
    live.viewKind = 0;
    live.entryType = 0;
    std::fill(std::begin(live.source), std::end(live.source), 0);
    std::fill(std::begin(live.slot), std::end(live.slot), 0);
    std::fill(std::begin(live.messageId), std::end(live.messageId), 0u);
    live.digitIndex = 0;
    live.value = 0;
    live.valueA = live.valueB = live.valueC = 0.0f;
    return 0;
}

void TKrixThread::stopActivation() {
    std::lock_guard lock(tablesMutex_);
    activationStopRequest_.store(1);
    activationRunning_.store(0);
    valueWanted_.store(0);
}

int TKrixThread::setActivationValue(std::uint32_t v) {
    std::lock_guard lock(tablesMutex_);
    // One value is taken per request: 1 when stored, 0 when none is wanted. valueWanted_ is raised
    // by startActivation and lowered by the first value or by stopActivation.
    if (!valueWanted_.load())
        return 0;
    tables_.liveActivation.value = v;
    valueWanted_.store(0);
    return 1;
}

int TKrixThread::getActivationState(ActivationState* out) {
    std::int32_t ended = ActivationEnded;
    // An ended activation is reported once: the state goes back to 0 and the call returns 0
    // without copying. Otherwise the live state is copied but the caller's messageType is kept.
    if (activationState_.compare_exchange_strong(ended, 0))
        return 0;
    std::lock_guard lock(tablesMutex_);
    const std::uint8_t keptType = out->messageType;
    *out = tables_.liveActivation;
    out->messageType = keptType;
    return 1;
}

void TKrixThread::startStopAcquisition(std::uint8_t on) {
    // Only the value 1 resets the session. Any other value only stores the flag, which is stored
    // last, after the tables are cleared.
    if (on == 1) {
        stepState_.store(0);
        sessionStatus_.store(SessionStatusIdle);
        activationRunning_.store(0);
        activationState_.store(0);
        activationStopRequest_.store(0);
        parameterSelectionPending_.store(0);
        statusSelectionPending_.store(0);
        initError_.store(0);
        std::lock_guard lock(tablesMutex_);
        tables_.scanList.clear();
    }
    acquisitionOn_.store(on);
}

template <class Record>
int TKrixThread::setEnable(std::atomic<std::uint8_t>& pending, Record* table, const Record* list,
                           DeviceTables::Count which, std::uint8_t* changed, std::uint8_t all) {
    // Refused (0) while the previous selection is still pending. Both arrays must hold at least
    // the table's count of rows. During StepTakeActivation each row is marked changed when its
    // flag differs or all is set. For example, with all 0 and equal flags the row is marked 0. The
    // pending flag is raised only while acquisition is on.
    if (pending.load())
        return 0;
    {
        std::lock_guard lock(tablesMutex_);
        const bool marking = stepState_.load() == StepTakeActivation;
        const std::size_t n = tables_.count(which);
        for (std::size_t i = 0; i < n; ++i) {
            const bool same = table[i].enabled == list[i].enabled;
            if (all != 0 || !same) {
                table[i].enabled = list[i].enabled;
                if (marking)
                    changed[i] = 1;
            } else if (marking) {
                changed[i] = 0;
            }
        }
    }
    if (acquisitionOn_.load())
        pending.store(1);
    return 1;
}

int TKrixThread::setParameterEnable(const ParameterRecord* list, std::uint8_t all) {
    return setEnable(parameterSelectionPending_, tables_.parameters, list, DeviceTables::ParameterCount,
                     tables_.parameterChanged, all);
}

int TKrixThread::setStatusEnable(const StatusRecord* list, std::uint8_t all) {
    return setEnable(statusSelectionPending_, tables_.statuses, list, DeviceTables::StatusCount, tables_.statusChanged,
                     all);
}

int TKrixThread::setInfoEnable(const InfoRecord* list) {
    std::lock_guard lock(tablesMutex_);
    // Info rows have no pending selection and no change marks; the flags are copied directly.
    const std::size_t n = tables_.count(DeviceTables::InfoCount);
    for (std::size_t i = 0; i < n; ++i)
        tables_.infos[i].enabled = list[i].enabled;
    return 1;
}

template <class Out, class Copy>
int TKrixThread::copyList(DeviceTables::Count which, Out* out, int* count, Copy copy) {
    // A nonzero init error is returned in place of the list. Otherwise out must hold the table's
    // count of rows, count receives that number, and 1 is returned.
    if (const std::int32_t e = initError_.load(); e != 0)
        return e;
    std::lock_guard lock(tablesMutex_);
    const std::size_t n = tables_.count(which);
    for (std::size_t i = 0; i < n; ++i)
        copy(i, out[i]);
    *count = static_cast<int>(n);
    return 1;
}

int TKrixThread::getErrorList(ErrorRecord* out, int* count) {
    return copyList(DeviceTables::ErrorCount, out, count, [this](std::size_t i, ErrorRecord& to) {
        const ErrorRecord& from = tables_.errors[i];
        to.kind = from.kind;
        to.state = from.state;
        to.code = from.code;
        to.longCode = from.longCode;
        to.extra = from.extra;
    });
}

int TKrixThread::getStatusList(StatusRecord* out, int* count) {
    return copyList(DeviceTables::StatusCount, out, count, [this](std::size_t i, StatusRecord& to) {
        to.valueIndex = tables_.statuses[i].valueIndex;
        to.enabled = tables_.statuses[i].enabled;
        to.id = tables_.statuses[i].id;
    });
}

int TKrixThread::getParameterList(ParameterRecord* out, int* count) {
    return copyList(DeviceTables::ParameterCount, out, count, [this](std::size_t i, ParameterRecord& to) {
        const ParameterRecord& from = tables_.parameters[i];
        to.value = from.value;
        to.deviceByte = from.deviceByte;
        to.enabled = from.enabled;
        to.id = from.id;
        to.unitId = from.unitId;
    });
}

int TKrixThread::getActivationList(ActivationRecord* out, int* count) {
    return copyList(DeviceTables::ActivationCount, out, count,
                    [this](std::size_t i, ActivationRecord& to) { to.id = tables_.activations[i].id; });
}

int TKrixThread::getInfoList(InfoRecord* out, int* count) {
    return copyList(DeviceTables::InfoCount, out, count, [this](std::size_t i, InfoRecord& to) {
        to.id = tables_.infos[i].id;
        std::memcpy(to.value, tables_.infos[i].value, sizeof to.value);
    });
}

int TKrixThread::getEcuList(EcuListRecord* out, int* count) {
    return copyList(DeviceTables::ScannedEcuCount, out, count, [this](std::size_t i, EcuListRecord& to) {
        std::memcpy(to.codeBytes, tables_.scannedEcus[i].codeBytes, sizeof to.codeBytes);
    });
}

int TKrixThread::getScanList(std::vector<ScanEntry>* list) {
    if (const std::int32_t e = initError_.load(); e != 0)
        return e;
    // The wait polls while the list is filling and stops when a sleep fails; then a settle pause
    // runs before the copy, even after a failed poll.
    while (scanListFilling_.load())
        if (!clock_.sleepMs(ScanListPollMs))
            break;
    clock_.sleepMs(ScanListSettleMs);
    std::lock_guard lock(tablesMutex_);
    list->assign(tables_.scanList.begin(), tables_.scanList.end());
    return 1;
}

int TKrixThread::getScanState(ActivationState* out) {
    if (const std::int32_t e = initError_.load(); e != 0)
        return e;
    std::lock_guard lock(tablesMutex_);
    *out = tables_.scanState;
    return 1;
}

void TKrixThread::setTransparentMode(std::uint8_t mode) {
    transparentFlag_.store(mode);
    // The flag is stored before the state, so the turn woken by the state change already sees the
    // new mode.
    transparent_.setState(TransparentLink::StateReady); // wakes the loop into its first turn
}
