#include "zd_stream.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "zd_filesys.h"
#include "zd_soundbuffer.h"

const char* const VorbisEntryNames[VORBIS_ENTRY_COUNT] = {
    "Query_sizeof_OggVorbis_File",
    "wu_ov_clear",
    "wu_ov_open_callbacks",
    "wu_ov_test_callbacks",
    "wu_ov_test_open",
    "wu_ov_bitrate",
    "wu_ov_bitrate_instant",
    "wu_ov_streams",
    "wu_ov_seekable",
    "wu_ov_serialnumber",
    "wu_ov_raw_total",
    "wu_ov_pcm_total",
    "wu_ov_time_total",
    "wu_ov_raw_seek",
    "wu_ov_pcm_seek",
    "wu_ov_pcm_seek_page",
    "wu_ov_time_seek",
    "wu_ov_time_seek_page",
    "wu_ov_raw_seek_lap",
    "wu_ov_pcm_seek_lap",
    "wu_ov_pcm_seek_page_lap",
    "wu_ov_time_seek_lap",
    "wu_ov_time_seek_page_lap",
    "wu_ov_raw_tell",
    "wu_ov_pcm_tell",
    "wu_ov_time_tell",
    "wu_ov_info",
    "wu_ov_comment",
    "wu_ov_read_float",
    "wu_ov_read",
    "wu_ov_crosslap",
    "wu_ov_halfrate",
    "wu_ov_halfrate_p",
    "wu_SetCPUType",
    "wu_DetectCPU",
    "wu_ScaleOutput",
};

namespace {

// Indexes of the entries the player calls.
enum {
    E_QUERY_SIZEOF = 0,
    E_CLEAR = 1,
    E_OPEN_CALLBACKS = 2,
    E_PCM_TOTAL = 11,
    E_RAW_SEEK = 13,
    E_TIME_SEEK_LAP = 21,
    E_INFO = 26,
    E_READ = 29,
    E_SETCPUTYPE = 33,
    E_DETECTCPU = 34,
};

struct {
    void* hLibrary = nullptr;
    void* Entry[VORBIS_ENTRY_COUNT] = {};
} Binding;

template <class F>
F Bound(int index)
{
    return reinterpret_cast<F>(Binding.Entry[index]);
}

OggVorbis_File* State(void* state)
{
    return static_cast<OggVorbis_File*>(state);
}

std::string ProgramDirectory()
{
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    char* slash = std::strrchr(path, '/');
    if (!slash) return {};
    return std::string(path, static_cast<size_t>(slash - path));
}

size_t VorbisReadCallback(void* buffer, size_t size, size_t count, void* source)
{
    return StreamRead(buffer, size, count, source);
}

// Only the low 32 bits of the offset reach the stream, as the stream functions take them.
int VorbisSeekCallback(void* source, ogg_int64_t offset, int origin)
{
    return StreamSeek(source, static_cast<int32_t>(static_cast<uint32_t>(offset)), origin);
}

int VorbisCloseCallback(void* source)
{
    return StreamClose(source);
}

long VorbisTellCallback(void* source)
{
    return StreamTell(source);
}

std::string& BindFailure()
{
    static std::string text;
    return text;
}

// The loader's reason for the last dlopen or dlsym, or a fallback.
std::string LoaderReason()
{
    const char* e = ::dlerror();
    return e ? std::string(e) : std::string("no reason given");
}

// The file a loaded library came from, as the loader found it.
std::string LoadedPath(void* h, const char* name)
{
    link_map* map = nullptr;
    if (::dlinfo(h, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) return map->l_name;
    return name;
}

}  // namespace

const std::string& VorbisBindFailure()
{
    return BindFailure();
}

int BindVorbis(const char* name)
{
    if (Binding.hLibrary) return VORBIS_BOUND;
    BindFailure().clear();
    if (!name) name = "libwuvorbis.so";
    void* h = nullptr;
    std::string looked;
    if (std::strchr(name, '/')) {
        h = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!h) looked = std::string(name) + ": " + LoaderReason();
    } else {
        std::string dir = ProgramDirectory();
        if (!dir.empty()) {
            const std::string beside = dir + "/" + name;
            h = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!h) looked = beside + " (beside the program): " + LoaderReason() + "; ";
        }
        if (!h) h = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!h) looked += "the system library path (LD_LIBRARY_PATH, then the loader's cache and default folders): " + LoaderReason();
    }
    if (!h) {
        BindFailure() = std::string(name) + " could not be loaded; looked for it in " + looked;
        return VORBIS_NO_LIBRARY;
    }
    Binding.hLibrary = h;
    const std::string path = LoadedPath(h, name);

    void* query = ::dlsym(h, VorbisEntryNames[E_QUERY_SIZEOF]);
    if (!query) {
        BindFailure() = std::string(name) + " at " + path + " is not the decoder library: it has no entry " +
                        VorbisEntryNames[E_QUERY_SIZEOF];
        UnbindVorbis();
        return VORBIS_NO_ENTRY;
    }
    Binding.Entry[E_QUERY_SIZEOF] = query;
    const int stateSize = Bound<int (*)()>(E_QUERY_SIZEOF)();
    if (stateSize > VORBIS_STATE_SIZE) {
        BindFailure() = std::string(name) + " at " + path + " needs a decoder state of " + std::to_string(stateSize) +
                        " bytes, more than the " + std::to_string(VORBIS_STATE_SIZE) + " the player holds for it";
        UnbindVorbis();
        return VORBIS_STATE_TOO_LARGE;
    }
    for (int i = 1; i < VORBIS_ENTRY_COUNT; i++) {
        void* entry = ::dlsym(h, VorbisEntryNames[i]);
        if (!entry) {
            BindFailure() = std::string(name) + " at " + path + " lacks the entry " + VorbisEntryNames[i];
            UnbindVorbis();
            return VORBIS_NO_ENTRY;
        }
        Binding.Entry[i] = entry;
    }
    return VORBIS_BOUND;
}

int UnbindVorbis()
{
    if (!Binding.hLibrary) return 0;
    for (void*& e : Binding.Entry) e = nullptr;
    ::dlclose(Binding.hLibrary);
    Binding.hLibrary = nullptr;
    return 0;
}

bool IsVorbisBound()
{
    return Binding.hLibrary != nullptr;
}

void* VorbisEntry(int index)
{
    if (index < 0 || index >= VORBIS_ENTRY_COUNT) return nullptr;
    return Binding.Entry[index];
}

int VorbisDetectCPU()
{
    return IsVorbisBound() ? Bound<int (*)()>(E_DETECTCPU)() : 0;
}

int VorbisSetCPUType(int type)
{
    return IsVorbisBound() ? Bound<int (*)(int)>(E_SETCPUTYPE)(type) : 0;
}

int OpenVorbisStream(void* state, const char* name)
{
    if (!IsVorbisBound()) return 0;
    void* source = StreamOpen(name);
    if (!source) return 0;
    ov_callbacks callbacks;
    callbacks.read_func = VorbisReadCallback;
    callbacks.seek_func = VorbisSeekCallback;
    callbacks.close_func = VorbisCloseCallback;
    callbacks.tell_func = VorbisTellCallback;
    if (Bound<decltype(&ov_open_callbacks)>(E_OPEN_CALLBACKS)(source, State(state), nullptr, 0, callbacks) >= 0) return 1;
    StreamClose(source);
    return 0;
}

void ClearVorbisStream(void* state)
{
    if (IsVorbisBound()) Bound<decltype(&ov_clear)>(E_CLEAR)(State(state));
}

// ---- ZD_STREAM ----

ZD_STREAM::~ZD_STREAM()
{
    Close();
}

int32_t ZD_STREAM::SetVolume(int32_t percent)
{
    Volume = PercentToVolume(percent);
    return Volume;
}

void ZD_STREAM::ReleaseParts()
{
    delete pBuffer;
    pBuffer = nullptr;
    if (DecoderOpen) ClearVorbisStream(DecoderState);
    DecoderOpen = false;
}

bool ZD_STREAM::Open(ZD_AUDIODEVICE* device, const char* name)
{
    Close();
    if (!name) return false;
    size_t length = std::strlen(name);
    if (length > NAME_MAX_CHARS) return false;  // a cut name would open another file
    std::memcpy(FileName, name, length + 1);
    if (!device || !IsVorbisBound()) return false;

    if (GetDataSize(FileName) <= 0) return false;
    Fill = 0;
    Exhausted = false;
    if (!OpenVorbisStream(DecoderState, FileName)) return false;
    DecoderOpen = true;

    // Everything made so far is released on the way out of a failure.
    const vorbis_info* info = Bound<decltype(&ov_info)>(E_INFO)(State(DecoderState), -1);
    if (!info || info->channels < 1 || info->channels > 8 || info->rate <= 0 || info->rate > INT32_MAX) {
        ReleaseParts();
        return false;
    }
    ZD_AUDIOFORMAT format;
    format.Encoding = AUDIO_ENC_PCM;
    format.Channels = info->channels;
    format.Rate = static_cast<int32_t>(info->rate);
    format.Bits = 16;
    format.BlockAlign = format.Channels * 2;

    pBuffer = device->CreateStreamBuffer(format, BUFFER_BYTES, true);
    if (!pBuffer) {
        ReleaseParts();
        return false;
    }
    Events.Reset();
    const ZD_AUDIONOTIFY notify[3] = {{0, &Events, 0}, {HALF_BYTES, &Events, 1}, {AUDIO_NOTIFY_STOP, &Events, 2}};
    if (!pBuffer->SetNotifications(notify, 3) || !pBuffer->Clear()) {
        ReleaseParts();
        return false;
    }
    pBuffer->SetVolume(0);
    pBuffer->SetCurrentPosition(0);

    StopRequest = false;
    WorkerEnded = false;
    try {
        Worker = std::thread(&ZD_STREAM::ThreadProc, this);
    } catch (const std::system_error&) {
        ReleaseParts();
        return false;
    }
    IsOpen = true;
    return true;
}

void ZD_STREAM::Decode()
{
    auto read = Bound<decltype(&ov_read)>(E_READ);
    auto rawSeek = Bound<decltype(&ov_raw_seek)>(E_RAW_SEEK);
    // A file that gives no sound, or a decoder that keeps failing, would loop here for ever.
    int idle = 0;
    while (Fill < static_cast<int32_t>(2 * HALF_BYTES) && !Exhausted) {
        int section = 0;
        long got = read(State(DecoderState), reinterpret_cast<char*>(DecodeBuffer) + Fill, DECODE_BYTES - Fill, 0, 2, 1, &section);
        if (got > 0) {
            Fill += static_cast<int32_t>(got < DECODE_BYTES - Fill ? got : DECODE_BYTES - Fill);
            idle = 0;
            continue;
        }
        if (got == 0) rawSeek(State(DecoderState), 0);  // the music repeats without end
        if (++idle >= DECODE_RETRY_LIMIT) Exhausted = true;
    }
    if (Fill < static_cast<int32_t>(2 * HALF_BYTES)) {
        std::memset(DecodeBuffer + Fill, 0, 2 * HALF_BYTES - static_cast<uint32_t>(Fill));
        Fill = 2 * HALF_BYTES;
    }
    std::memcpy(Staging, DecodeBuffer, HALF_BYTES);
    std::memmove(DecodeBuffer, DecodeBuffer + HALF_BYTES, DECODE_BYTES - HALF_BYTES);
    Fill -= HALF_BYTES;
}

void ZD_STREAM::Play()
{
    if (!IsOpen || Playing) return;
    std::lock_guard<std::mutex> g(Lock);
    // The lapped seek overruns the decoder's own buffers on a file without a single sample, and
    // such a file has no start to go back to.
    if (Bound<decltype(&ov_pcm_total)>(E_PCM_TOTAL)(State(DecoderState), -1) > 0)
        Bound<decltype(&ov_time_seek_lap)>(E_TIME_SEEK_LAP)(State(DecoderState), 0.0);
    Decode();
    pBuffer->Write(0, Staging, HALF_BYTES);
    Decode();
    pBuffer->Write(HALF_BYTES, Staging, HALF_BYTES);
    Decode();
    pBuffer->SetCurrentPosition(0);
    pBuffer->SetVolume(Mute ? AUDIO_VOLUME_MIN : Volume);
    pBuffer->Play(true);
    Playing = true;
}

void ZD_STREAM::ThreadProc()
{
    WorkerEnded = false;
    while (!StopRequest) {
        int event = Events.Wait(100);
        if (StopRequest) break;
        // Reaching offset 0 means the second half has just played; reaching 8192, the first.
        uint32_t half;
        if (event == 0)
            half = HALF_BYTES;
        else if (event == 1)
            half = 0;
        else
            continue;
        {
            std::lock_guard<std::mutex> g(Lock);
            pBuffer->Write(half, Staging, HALF_BYTES);
        }
        Decode();
    }
    WorkerEnded = true;
}

void ZD_STREAM::SetMute(bool mute)
{
    Mute = mute;
    if (!IsOpen || !Playing) return;
    std::lock_guard<std::mutex> g(Lock);
    bool playing;
    if (pBuffer->GetStatus(&playing)) pBuffer->SetVolume(Mute ? AUDIO_VOLUME_MIN : Volume);
}

void ZD_STREAM::Close()
{
    if (!IsOpen) return;
    if (Playing) {
        std::lock_guard<std::mutex> g(Lock);
        pBuffer->Stop();
        Playing = false;
    }
    {
        std::lock_guard<std::mutex> g(Lock);
        StopRequest = true;
    }
    Events.Signal(2);  // wakes the worker now rather than at its next time-out
    if (Worker.joinable()) Worker.join();
    ReleaseParts();
    IsOpen = false;
}
