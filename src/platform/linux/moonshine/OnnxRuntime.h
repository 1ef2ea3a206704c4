#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pm::moonshine {

// The ONNX Runtime's C API, loaded from the shared library that the model's
// registry package carries. Only the few calls the recogniser makes are
// declared: they are looked up by their place in the runtime's function
// table, which the runtime keeps stable across versions.
class OnnxRuntime {
public:
    // Loads the library at `path`; null with `error` set when it is missing,
    // damaged, or not a runtime whose table matches.
    static std::shared_ptr<OnnxRuntime> load(const QString& path, QString* error);
    ~OnnxRuntime();
    OnnxRuntime(const OnnxRuntime&) = delete;
    OnnxRuntime& operator=(const OnnxRuntime&) = delete;

    QString version() const;

    // A tensor the runtime made (a model's output) or one over our own memory.
    class Value {
    public:
        Value() = default;
        Value(const OnnxRuntime* rt, void* v) : m_rt(rt), m_v(v) {}
        Value(Value&& o) noexcept : m_rt(o.m_rt), m_v(o.m_v) { o.m_v = nullptr; }
        Value& operator=(Value&& o) noexcept;
        ~Value();
        void* get() const { return m_v; }
        explicit operator bool() const { return m_v != nullptr; }
        const float* floats() const;
        std::vector<std::int64_t> shape() const;

    private:
        const OnnxRuntime* m_rt = nullptr;
        void* m_v = nullptr;
    };

    // Tensors over memory the caller keeps alive while the tensor is used.
    Value floatTensor(float* data, std::span<const std::int64_t> shape, QString* error) const;
    Value int64Tensor(std::int64_t* data, std::span<const std::int64_t> shape, QString* error) const;
    Value boolTensor(bool* data, std::span<const std::int64_t> shape, QString* error) const;

    // One model, run on the calling thread alone (one core, no thread pool).
    class Session {
    public:
        ~Session();
        // Runs with `inputs` under `inputNames`; the outputs named come back in order.
        bool run(const std::vector<const char*>& inputNames, const std::vector<const Value*>& inputs,
            const std::vector<const char*>& outputNames, std::vector<Value>& outputs, QString* error) const;

    private:
        friend class OnnxRuntime;
        Session(std::shared_ptr<const OnnxRuntime> rt, void* s) : m_rt(std::move(rt)), m_s(s) {}
        std::shared_ptr<const OnnxRuntime> m_rt;
        void* m_s = nullptr;
    };
    std::unique_ptr<Session> openSession(const QString& modelPath, QString* error) const;

private:
    struct Api;
    OnnxRuntime() = default;
    // Takes the status: true when it was none (success).
    bool ok(void* status, QString* error) const;
    Value tensor(void* data, std::size_t bytes, std::span<const std::int64_t> shape, int type, QString* error) const;

    void* m_library = nullptr;
    const Api* m_api = nullptr;
    void* m_env = nullptr;
    void* m_cpuMemory = nullptr;
    const char* (*m_versionString)() = nullptr;
    std::weak_ptr<const OnnxRuntime> m_self;
};

} // namespace pm::moonshine
