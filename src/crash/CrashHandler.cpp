/*
 * Writes one text record of a crash into a folder while the process is dying. install() opens the
 * folder, builds the file names, fills the static `armed` and only then hooks the fatal signals
 * and std::terminate. onSignal() and onTerminate() each fill a Crash, store the stack in
 * armed.frames and hand over to writeRecord(), which works with system calls and the buffers in
 * `armed`. The `entered` flag lets only the first of them write. Both then pass control to
 * whatever was installed before.
 */
#include "crash/CrashHandler.h"

#include <boost/stacktrace/safe_dump_to.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <typeinfo>

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int signalCount = int(std::size(fatalSignals));
constexpr std::size_t maxFrames = 128;
constexpr std::size_t altStackSize = 128 * 1024;
// The memory map of a Qt program is some tens of KiB; a runaway one must not
// make a record that the queue cannot hold.
constexpr std::size_t maxMapsBytes = 512 * 1024;

// Everything a handler touches, made before any crash.
struct Armed {
    int folder = -1;
    char temporaryName[96] = {};
    char recordName[96] = {};
    char release[256] = {};
    // One slot more than maxFrames, for the zero that ends the dump.
    const void* frames[maxFrames + 1] = {};
    char copy[4096] = {};
    char exceptionType[512] = {};
    char exceptionWhat[1024] = {};
    // Slot i belongs to fatalSignals[i]; install() fills it and onSignal() finds it through
    // indexOf().
    struct sigaction previous[signalCount] = {};
    std::terminate_handler previousTerminate = nullptr;
    bool installed = false;
};

Armed armed;
// One record per process: the first crash writes it; a crash inside the
// handler, a second thread crashing, or the abort() after terminate does not.
std::atomic<int> entered = 0;
// A lock taken inside a handler could be held by the very thread it interrupted, and would never
// be released.
static_assert(std::atomic<int>::is_always_lock_free);

// -- async-signal-safe writing ------------------------------------------------

void writeAll(int fd, const char* data, std::size_t size)
{
    // write() may accept fewer bytes than asked, so the loop goes on from where it stopped.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= std::size_t(n);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

// One line's worth of text: line breaks would end the field early.
void writeLineText(int fd, const char* text)
{
    for (const char* p = text; *p; ++p) {
        const char c = (*p == '\n' || *p == '\r') ? ' ' : *p;
        writeAll(fd, &c, 1);
    }
}

// Digits come out lowest first and are then turned round: 42 yields 'a', '2' and is written as
// "0x2a". The do loop runs once even for zero, giving "0x0"; 64 bits need at most 16 digits.
void writeHex(int fd, unsigned long long value)
{
    char digits[19] = {'0', 'x'};
    char reversed[16];
    int n = 0;
    do {
        reversed[n++] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0);
    for (int i = 0; i < n; ++i)
        digits[2 + i] = reversed[n - 1 - i];
    writeAll(fd, digits, std::size_t(2 + n));
}

void writeDecimal(int fd, long long value)
{
    char reversed[24];
    int n = 0;
    const bool negative = value < 0;
    // Negated as unsigned, because the smallest long long has no positive counterpart: -5 becomes
    // 5, and the minimum becomes 2^63 without overflow.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    do {
        reversed[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        writeAll(fd, "-", 1);
    while (n > 0)
        writeAll(fd, &reversed[--n], 1);
}

// One line such as "pid 42". CrashRecord::parse() splits it at the first space, so a name must not
// contain one.
void field(int fd, const char* name, long long value)
{
    writeText(fd, name);
    writeAll(fd, " ", 1);
    writeDecimal(fd, value);
    writeAll(fd, "\n", 1);
}

void hexField(int fd, const char* name, unsigned long long value)
{
    writeText(fd, name);
    writeAll(fd, " ", 1);
    writeHex(fd, value);
    writeAll(fd, "\n", 1);
}

void copyMaps(int fd)
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    std::size_t total = 0;
    ssize_t n = 0;
    // The cap is tested before each read, so the last chunk can pass it by less than the buffer's
    // 4096 bytes.
    while (total < maxMapsBytes && (n = ::read(maps, armed.copy, sizeof armed.copy)) > 0) {
        writeAll(fd, armed.copy, std::size_t(n));
        total += std::size_t(n);
    }
    ::close(maps);
}

// A signal of 0 means terminate and makes writeRecord() leave out signal, code, address and ip.
// The frame addresses themselves stay in armed.frames; only their count is here.
struct Crash {
    const char* kind;
    int signal = 0;
    int code = 0;
    unsigned long long address = 0;
    unsigned long long ip = 0;
    std::size_t frameCount = 0;
};

// The layout is a contract with CrashRecord::parse(): the first line must match its magic, and
// "maps" must come last, because everything after that line is read as the memory map.
void writeRecord(const Crash& crash)
{
    // Opened relative to the folder's descriptor, so a working directory changed since install()
    // does not matter.
    const int fd = ::openat(armed.folder, armed.temporaryName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeText(fd, "varnfenn-crash-record 1\nkind ");
    writeText(fd, crash.kind);
    writeText(fd, "\nrelease ");
    writeLineText(fd, armed.release);
    writeAll(fd, "\n", 1);
    field(fd, "time", static_cast<long long>(::time(nullptr)));
    field(fd, "pid", ::getpid());
    field(fd, "tid", static_cast<long long>(::syscall(SYS_gettid)));
    if (crash.signal != 0) {
        field(fd, "signal", crash.signal);
        field(fd, "code", crash.code);
        hexField(fd, "address", crash.address);
        hexField(fd, "ip", crash.ip);
    }
    if (armed.exceptionType[0] != '\0') {
        writeText(fd, "type ");
        writeLineText(fd, armed.exceptionType);
        writeAll(fd, "\n", 1);
    }
    if (armed.exceptionWhat[0] != '\0') {
        writeText(fd, "what ");
        writeLineText(fd, armed.exceptionWhat);
        writeAll(fd, "\n", 1);
    }
    for (std::size_t i = 0; i < crash.frameCount; ++i)
        hexField(fd, "frame", reinterpret_cast<unsigned long long>(armed.frames[i]));
    writeText(fd, "maps\n");
    copyMaps(fd);
    ::close(fd);
    ::renameat(armed.folder, armed.temporaryName, armed.folder, armed.recordName);
}

std::size_t captureFrames(std::size_t skip)
{
    const std::size_t stored = boost::stacktrace::safe_dump_to(skip, armed.frames, sizeof armed.frames);
    return stored > 0 ? stored - 1 : 0; // the last slot is a terminating zero
}

// Gives 0 without a context or on another processor; CrashRecord::toEvent() then keeps all frames,
// as it cannot tell the handler's own from the rest.
unsigned long long instructionPointer(void* context)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (uc == nullptr)
        return 0;
#if defined(__x86_64__)
    return static_cast<unsigned long long>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<unsigned long long>(uc->uc_mcontext.pc);
#else
    return 0;
#endif
}

int indexOf(int signal)
{
    for (int i = 0; i < signalCount; ++i)
        if (fatalSignals[i] == signal)
            return i;
    return -1;
}

void onSignal(int signal, siginfo_t* info, void* context)
{
    if (entered.exchange(1) == 0) {
        Crash crash{"signal"};
        crash.signal = signal;
        crash.code = info ? info->si_code : 0;
        crash.address = info ? reinterpret_cast<unsigned long long>(info->si_addr) : 0;
        crash.ip = instructionPointer(context);
        crash.frameCount = captureFrames(0);
        writeRecord(crash);
    }
    // Die of the same signal, through whatever handled it before us.
    const int i = indexOf(signal);
    struct sigaction previous = armed.previous[i];
    // An ignored signal would make the raise() below do nothing, and the process could live on.
    if (previous.sa_handler == SIG_IGN)
        previous.sa_handler = SIG_DFL;
    ::sigaction(signal, &previous, nullptr);
    ::raise(signal); // delivered when this handler returns
}

// Copies at most size - 1 bytes and then the terminator, so a 300-byte release keeps its first
// 255; a null `from` gives an empty string.
void copyText(char* to, std::size_t size, const char* from)
{
    std::size_t i = 0;
    for (; from && from[i] && i + 1 < size; ++i)
        to[i] = from[i];
    to[i] = '\0';
}

// Saves the exception's details first, because writeRecord() reads them from `armed`. If the
// earlier terminate handler is missing or returns, abort() raises SIGABRT; onSignal() then finds
// `entered` set, writes nothing and dies through the earlier action.
void onTerminate()
{
    // Not a signal context, but the heap may be in any state: the exception's
    // type name is read without allocating; its message needs a rethrow, which
    // libstdc++ serves from its emergency pool when malloc cannot.
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        // Stored mangled; CrashRecord::toEvent() demangles it, which allocates and so has no place
        // here.
        copyText(armed.exceptionType, sizeof armed.exceptionType, type->name());
        try {
            // Anything not derived from std::exception has no what(), so exceptionWhat stays empty
            // and the record gets no "what" line.
            std::rethrow_exception(std::current_exception());
        } catch (const std::exception& e) {
            copyText(armed.exceptionWhat, sizeof armed.exceptionWhat, e.what());
        } catch (...) {
        }
    }
    if (entered.exchange(1) == 0) {
        Crash crash{"terminate"};
        crash.frameCount = captureFrames(0);
        writeRecord(crash);
    }
    if (armed.previousTerminate)
        armed.previousTerminate();
    std::abort();
}

void prepareAltStack()
{
    // A stack overflow leaves no stack for the handler: give it its own.
    static void* stack = nullptr;
    // Mapped once and kept: uninstall() leaves it in place, and a later install() registers the
    // same memory again.
    if (stack == nullptr) {
        stack = ::mmap(nullptr, altStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (stack == MAP_FAILED) {
            stack = nullptr;
            return;
        }
    }
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = altStackSize;
    ::sigaltstack(&ss, nullptr);
}

} // namespace

bool CrashHandler::install(const QString& folder, const QString& release)
{
    // Must come first: with our handlers still in place, armed.previous would receive onSignal
    // itself, and a crash would be passed round to it for ever.
    uninstall();
    const int fd = ::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    armed.folder = fd;
    // Named by start time and pid: one process writes at most one record.
    const long long started = static_cast<long long>(::time(nullptr));
    // For example ".crash-1700000000-42.partial", renamed to "crash-1700000000-42.crash".
    // CrashQueue tells the two apart by these prefixes and suffixes, so change them together.
    std::snprintf(armed.temporaryName, sizeof armed.temporaryName, ".crash-%lld-%d.partial", started, ::getpid());
    std::snprintf(armed.recordName, sizeof armed.recordName, "crash-%lld-%d%s", started, ::getpid(), recordSuffix);
    copyText(armed.release, sizeof armed.release, release.toUtf8().constData());
    armed.exceptionType[0] = '\0';
    armed.exceptionWhat[0] = '\0';
    entered = 0;

    // The unwinder loads what it needs on its first use; that must not happen
    // inside a handler.
    captureFrames(0);
    prepareAltStack();

    struct sigaction action {};
    action.sa_sigaction = onSignal;
    // SA_NODEFER is left out, so the signal stays blocked while onSignal() runs and its raise()
    // waits for the return. SA_ONSTACK selects the alternate stack.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Hooked only now, because a signal may arrive at once and must find everything in `armed`
    // ready.
    for (int i = 0; i < signalCount; ++i)
        ::sigaction(fatalSignals[i], &action, &armed.previous[i]);
    armed.previousTerminate = std::set_terminate(onTerminate);
    armed.installed = true;
    return true;
}

void CrashHandler::uninstall()
{
    if (!armed.installed)
        return;
    // The old handlers return before the folder is closed, so a crash in between never meets a
    // closed descriptor.
    for (int i = 0; i < signalCount; ++i)
        ::sigaction(fatalSignals[i], &armed.previous[i], nullptr);
    std::set_terminate(armed.previousTerminate);
    ::close(armed.folder);
    armed.folder = -1;
    armed.installed = false;
}
