/*
 * Loads the ONNX Runtime library at run time and wraps its C function table in owning C++ types. A
 * runtime comes from load(), which proves the table with a probe before it makes the environment
 * and the CPU memory description that later calls use. Tensors and sessions are then made from it,
 * and a session's run() turns input values into output values. Calls that return a status go
 * through ok(), which turns it into a bool and an error text. Sessions share ownership of the
 * runtime, while values hold a plain pointer and must not outlive it.
 */
#include "platform/linux/moonshine/OnnxRuntime.h"

#include <QFile>

#include <dlfcn.h>

namespace pm::moonshine {

namespace {

// The API version asked for: the oldest that has every call used here, so
// that any newer runtime serves it.
constexpr std::uint32_t apiVersion = 13;

// Places in the runtime's function table (OrtApi), by the order it declares them.
enum Slot : int {
    // Each number is an index into Api::table, so a wrong one calls another function with the
    // wrong arguments. A new entry above 100 also needs a longer table.
    CreateStatus = 0,
    GetErrorMessage = 2,
    CreateEnv = 3,
    CreateSession = 7,
    Run = 9,
    CreateSessionOptions = 10,
    SetSessionGraphOptimizationLevel = 23,
    SetIntraOpNumThreads = 24,
    SetInterOpNumThreads = 25,
    CreateTensorWithDataAsOrtValue = 49,
    GetTensorMutableData = 51,
    GetDimensionsCount = 61,
    GetDimensions = 62,
    GetTensorTypeAndShape = 65,
    CreateCpuMemoryInfo = 69,
    ReleaseEnv = 92,
    ReleaseStatus = 93,
    ReleaseMemoryInfo = 94,
    ReleaseSession = 95,
    ReleaseValue = 96,
    ReleaseTensorTypeAndShapeInfo = 99,
    ReleaseSessionOptions = 100,
};

// Values of the C API's enums, written out because its header is not included here.
constexpr int floatType = 1;
constexpr int int64Type = 7;
constexpr int boolType = 9;
constexpr int loggingError = 3;
constexpr int optimizeAll = 99;
constexpr int arenaAllocator = 1;
constexpr int memTypeDefault = 0;

struct ApiBase {
    const void* (*getApi)(std::uint32_t version);
    const char* (*versionString)();
};

} // namespace

// Laid over the runtime's own table, never constructed here. The 101 entries reach just as far as
// the last slot used, ReleaseSessionOptions at 100.
struct OnnxRuntime::Api {
    void* table[101];
    template <typename F>
    F at(Slot s) const
    {
        // The compiler cannot check F against the slot: each caller must spell out the exact
        // signature of the function it names.
        return reinterpret_cast<F>(table[s]);
    }
};

using Status = void*;

std::shared_ptr<OnnxRuntime> OnnxRuntime::load(const QString& path, QString* error)
{
    if (!QFile::exists(path)) {
        *error = QStringLiteral("%1 is missing").arg(path);
        return nullptr;
    }
    // Local symbols: another copy of the runtime in the process (another
    // library's) keeps its own.
    void* lib = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        *error = QStringLiteral("cannot load %1: %2").arg(path, QString::fromUtf8(dlerror()));
        return nullptr;
    }
    // A missing symbol, a null base and a refused version all end as a null api, so one check
    // below covers the three.
    auto getBase = reinterpret_cast<const ApiBase* (*)()>(dlsym(lib, "OrtGetApiBase"));
    const ApiBase* base = getBase ? getBase() : nullptr;
    const Api* api = base ? static_cast<const Api*>(base->getApi(apiVersion)) : nullptr;
    if (!api) {
        // The library is unloaded only on this path, before anything has been called through the
        // table.
        dlclose(lib);
        *error = QStringLiteral("%1 is not an ONNX runtime of API %2 or later").arg(path).arg(apiVersion);
        return nullptr;
    }
    std::shared_ptr<OnnxRuntime> rt(new OnnxRuntime);
    rt->m_library = lib;
    rt->m_api = api;
    rt->m_versionString = base->versionString;
    // A weak reference to itself lets openSession() give sessions a shared hold on the runtime
    // without a cycle that would keep it alive for good.
    rt->m_self = rt;
    // A status made and read back: a table laid out otherwise than declared
    // here fails this rather than calling the wrong functions later.
    Status probe = api->at<Status (*)(int, const char*)>(CreateStatus)(1, "probe");
    // The message belongs to the status, so it is compared before the status is released.
    const char* message = probe ? api->at<const char* (*)(Status)>(GetErrorMessage)(probe) : nullptr;
    const bool matches = message && QByteArray(message) == "probe";
    // Released only after the text matched: with a wrong table, the ReleaseStatus slot could be
    // any function.
    if (probe && matches)
        api->at<void (*)(Status)>(ReleaseStatus)(probe);
    if (!matches) {
        *error = QStringLiteral("%1: its function table does not match").arg(path);
        // The destructor calls through the table when m_api is set; clearing it keeps a mismatched
        // table from being used there.
        rt->m_api = nullptr;
        return nullptr;
    }
    // From here on an early return is enough to clean up, since dropping rt runs the destructor,
    // which releases whichever handles were made.
    if (!rt->ok(
            api->at<Status (*)(int, const char*, void**)>(CreateEnv)(loggingError, "parlomatic", &rt->m_env), error))
        return nullptr;
    if (!rt->ok(api->at<Status (*)(int, int, void**)>(CreateCpuMemoryInfo)(
                    arenaAllocator, memTypeDefault, &rt->m_cpuMemory),
            error))
        return nullptr;
    return rt;
}

OnnxRuntime::~OnnxRuntime()
{
    // Null after a failed probe. The two handles are tested one by one because load() can stop
    // between making them.
    if (m_api) {
        if (m_cpuMemory)
            m_api->at<void (*)(void*)>(ReleaseMemoryInfo)(m_cpuMemory);
        if (m_env)
            m_api->at<void (*)(void*)>(ReleaseEnv)(m_env);
    }
    // The library stays loaded: the runtime's own threads and static
    // destructors may still refer to it at exit.
}

QString OnnxRuntime::version() const { return m_versionString ? QString::fromUtf8(m_versionString()) : QString(); }

// Takes ownership of the status: the text is copied out first, then the status is released, so a
// caller must not touch it afterwards. A null `error` drops the text.
bool OnnxRuntime::ok(void* status, QString* error) const
{
    if (!status)
        return true;
    if (error)
        *error = QString::fromUtf8(m_api->at<const char* (*)(Status)>(GetErrorMessage)(status));
    m_api->at<void (*)(Status)>(ReleaseStatus)(status);
    return false;
}

OnnxRuntime::Value& OnnxRuntime::Value::operator=(Value&& o) noexcept
{
    if (this != &o) {
        // The handle held so far moves into `old` and is released when this block ends; without
        // it, assigning over a live tensor would leak it.
        Value old(std::move(*this));
        m_rt = o.m_rt;
        m_v = o.m_v;
        o.m_v = nullptr;
    }
    return *this;
}

// Values that were moved from, or default constructed, hold null and release nothing. For a tensor
// over the caller's memory, only the handle goes and the memory stays with the caller.
OnnxRuntime::Value::~Value()
{
    if (m_v)
        m_rt->m_api->at<void (*)(void*)>(ReleaseValue)(m_v);
}

// Points into the tensor's own buffer, so it is good only while this Value lives. The element type
// is not checked: call it on float tensors only. Null when the runtime reports an error.
const float* OnnxRuntime::Value::floats() const
{
    void* data = nullptr;
    if (!m_rt->ok(m_rt->m_api->at<Status (*)(void*, void**)>(GetTensorMutableData)(m_v, &data), nullptr))
        return nullptr;
    return static_cast<const float*>(data);
}

// An empty result means either a failed call or a scalar, which has no dimensions; the two cannot
// be told apart here.
std::vector<std::int64_t> OnnxRuntime::Value::shape() const
{
    const Api* api = m_rt->m_api;
    void* info = nullptr;
    std::vector<std::int64_t> dims;
    if (!m_rt->ok(api->at<Status (*)(void*, void**)>(GetTensorTypeAndShape)(m_v, &info), nullptr))
        return dims;
    std::size_t count = 0;
    if (m_rt->ok(api->at<Status (*)(void*, std::size_t*)>(GetDimensionsCount)(info, &count), nullptr)) {
        dims.resize(count);
        if (!m_rt->ok(api->at<Status (*)(void*, std::int64_t*, std::size_t)>(GetDimensions)(info, dims.data(), count),
                nullptr))
            dims.clear();
    }
    // The shape description is a separate object from the tensor and is released whether or not
    // the dimensions could be read.
    api->at<void (*)(void*)>(ReleaseTensorTypeAndShapeInfo)(info);
    return dims;
}

// Copies nothing: the tensor refers to `data`, and `bytes` must cover the whole shape. On failure
// the Value is empty and `error` says why.
OnnxRuntime::Value OnnxRuntime::tensor(
    void* data, std::size_t bytes, std::span<const std::int64_t> shape, int type, QString* error) const
{
    static float none = 0; // an empty tensor still needs an address
    void* out = nullptr;
    if (!ok(m_api->at<Status (*)(void*, void*, std::size_t, const std::int64_t*, std::size_t, int, void**)>(
                CreateTensorWithDataAsOrtValue)(
                m_cpuMemory, bytes ? data : &none, bytes, shape.data(), shape.size(), type, &out),
            error))
        return {};
    return Value(this, out);
}

OnnxRuntime::Value OnnxRuntime::floatTensor(float* data, std::span<const std::int64_t> shape, QString* error) const
{
    // The element count is the product of the dimensions: {2, 1, 128} gives 256 floats, 1024
    // bytes. An empty shape leaves 1, a scalar, and a dimension of 0 gives 0 bytes, for which
    // tensor() supplies an address.
    std::size_t n = 1;
    for (std::int64_t d : shape)
        n *= std::size_t(d);
    return tensor(data, n * sizeof(float), shape, floatType, error);
}

OnnxRuntime::Value OnnxRuntime::int64Tensor(
    std::int64_t* data, std::span<const std::int64_t> shape, QString* error) const
{
    std::size_t n = 1;
    for (std::int64_t d : shape)
        n *= std::size_t(d);
    return tensor(data, n * sizeof(std::int64_t), shape, int64Type, error);
}

OnnxRuntime::Value OnnxRuntime::boolTensor(bool* data, std::span<const std::int64_t> shape, QString* error) const
{
    std::size_t n = 1;
    for (std::int64_t d : shape)
        n *= std::size_t(d);
    return tensor(data, n * sizeof(bool), shape, boolType, error);
}

std::unique_ptr<OnnxRuntime::Session> OnnxRuntime::openSession(const QString& modelPath, QString* error) const
{
    if (!QFile::exists(modelPath)) {
        *error = QStringLiteral("%1 is missing").arg(modelPath);
        return nullptr;
    }
    void* options = nullptr;
    if (!ok(m_api->at<Status (*)(void**)>(CreateSessionOptions)(&options), error))
        return nullptr;
    // One core: the recogniser shares the machine with everything the user does.
    bool good = ok(m_api->at<Status (*)(void*, int)>(SetIntraOpNumThreads)(options, 1), error)
        && ok(m_api->at<Status (*)(void*, int)>(SetInterOpNumThreads)(options, 1), error)
        && ok(m_api->at<Status (*)(void*, int)>(SetSessionGraphOptimizationLevel)(options, optimizeAll), error);

    void* session = nullptr;
    // The settings above stop at the first failure, so `error` keeps that message and no session
    // is tried with half-set options.
    if (good) {
        good = ok(m_api->at<Status (*)(void*, const char*, void*, void**)>(CreateSession)(
                      m_env, QFile::encodeName(modelPath).constData(), options, &session),
            error);
    }
    // Reached on success and failure alike, so the options are not leaked.
    m_api->at<void (*)(void*)>(ReleaseSessionOptions)(options);
    if (!good)
        return nullptr;
    // The shared hold keeps the runtime alive until the session's destructor has called through
    // its table.
    return std::unique_ptr<Session>(new Session(m_self.lock(), session));
}

OnnxRuntime::Session::~Session()
{
    if (m_s)
        m_rt->m_api->at<void (*)(void*)>(ReleaseSession)(m_s);
}

// Names and values pair up by index, and the one count passed for both is that of `inputs`, so
// `inputNames` must be as long. Whatever `outputs` held before is released.
bool OnnxRuntime::Session::run(const std::vector<const char*>& inputNames, const std::vector<const Value*>& inputs,
    const std::vector<const char*>& outputNames, std::vector<Value>& outputs, QString* error) const
{
    std::vector<const void*> in;
    in.reserve(inputs.size());
    for (const Value* v : inputs)
        in.push_back(v->get());
    // Null entries ask the runtime to allocate the outputs itself.
    std::vector<void*> out(outputNames.size(), nullptr);
    const bool good = m_rt->ok(m_rt->m_api->at<Status (*)(void*, const void*, const char* const*, const void* const*,
                                   std::size_t, const char* const*, std::size_t, void**)>(Run)(m_s, nullptr,
                                   inputNames.data(), in.data(), in.size(), outputNames.data(), out.size(), out.data()),
        error);
    // Wrapped even when the run failed, so that any handle the runtime did set is released. After
    // a failure the entries may be empty; check the result before using them.
    outputs.clear();
    for (void* v : out)
        outputs.emplace_back(m_rt.get(), v);
    return good;
}

} // namespace pm::moonshine
