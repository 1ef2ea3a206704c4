/*
 * Turns speech audio into words through a separately loaded module with a small C interface.
 * Loading checks the files, reads the tokenizer, opens the runtime and then the module, and has
 * the module open the model; all these handles live and die with the Runtime object. A
 * transcription goes from samples to log-mel features and from prompt text to tokens, through the
 * module's decode call, and from the returned token ids back to words. Failures come back as a
 * null pointer or false with a message in `error`, which must point to a string.
 */
#include "platform/linux/whisper/WhisperModel.h"

#include "platform/linux/moonshine/ModelFolder.h"
#include "platform/linux/whisper/LogMel.h"
#include "platform/linux/whisper/WhisperAbi.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <dlfcn.h>

#ifndef PARLOMATIC_WHISPER_BUILD_DIR
#define PARLOMATIC_WHISPER_BUILD_DIR ""
#endif
#ifndef PARLOMATIC_WHISPER_BUILD_MODULE
#define PARLOMATIC_WHISPER_BUILD_MODULE ""
#endif
#ifndef PARLOMATIC_WHISPER_RUNTIME
#define PARLOMATIC_WHISPER_RUNTIME "libctranslate2.so"
#endif

namespace pm::whisper {

namespace {

constexpr std::size_t shortestFrames = 1000; // 10 s
constexpr std::size_t longestFrames = 3000; // 30 s, the model's window
// Speech takes a few tokens a second; a decoder far past that is in a loop.
constexpr int leastNewTokens = 24;
constexpr double newTokensPerSecond = 8;
constexpr int mostNewTokens = 220;

// dlerror() hands out its text once and then clears it, so this has to be called once, straight
// after the call that failed.
QString dlError() { return QString::fromUtf8(dlerror()); }

} // namespace

QString ModelFiles::runtime() const { return folder + QStringLiteral("/" PARLOMATIC_WHISPER_RUNTIME); }

ModelFiles ModelFiles::find()
{
    // Only the model file decides which folder is taken; load() checks for the tokenizer and the
    // runtime in it afterwards.
    return {findModelFolder("PARLOMATIC_WHISPER_DIR", QStringLiteral("whisper"),
        QStringLiteral(PARLOMATIC_WHISPER_BUILD_DIR),
        [](const QString& folder) { return QFileInfo(ModelFiles{folder}.model()).isFile(); })};
}

QString ModelFiles::module()
{
    // A path named in the environment is returned as it is, even when no file is there; load()
    // then reports it as missing.
    QString named = qEnvironmentVariable("PARLOMATIC_WHISPER_MODULE");
    if (!named.isEmpty())
        return named;
    // applicationDirPath() needs an application object, so without one the installed place is
    // passed over.
    if (QCoreApplication::instance()) {
        QString installed
            = QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/parlomatic/libparlomatic-whisper.so");
        if (QFileInfo(installed).isFile())
            return installed;
    }
    return QStringLiteral(PARLOMATIC_WHISPER_BUILD_MODULE);
}

// The runtime and the module, loaded into their own symbol scope: the
// runtime first from the model's folder, so that the module's reference to
// it (by its name) is that library.
struct WhisperModel::Runtime {
    void* runtime = nullptr;
    void* module = nullptr;
    void* model = nullptr;
    PmWhisperDecode decode = nullptr;
    PmWhisperFree release = nullptr;
    // Takes down in the reverse order of loading: release() is code inside the module, and the
    // module uses the runtime. Each handle is tested because load() can give up at any stage and
    // leave the later ones null.
    ~Runtime()
    {
        if (model && release)
            release(model);
        if (module)
            dlclose(module);
        if (runtime)
            dlclose(runtime);
    }
};

WhisperModel::WhisperModel(std::unique_ptr<Runtime> runtime, WhisperTokenizer tokenizer)
    : m_runtime(std::move(runtime))
    , m_tokenizer(std::move(tokenizer))
{
}

// Defined here because the header only declares Runtime, and unique_ptr needs the whole type to
// delete it.
WhisperModel::~WhisperModel() = default;

std::unique_ptr<WhisperModel> WhisperModel::load(const ModelFiles& files, QString* error, int threads)
{
    for (const QString& needed : {files.model(), files.tokenizer(), files.runtime()}) {
        if (!QFileInfo(needed).isFile()) {
            *error = QStringLiteral("%1 is missing").arg(needed);
            return nullptr;
        }
    }
    std::optional<WhisperTokenizer> tokenizer = WhisperTokenizer::load(files.tokenizer(), error);
    if (!tokenizer)
        return nullptr;
    auto rt = std::make_unique<Runtime>();
    // RTLD_NOW makes an unresolved function fail here, with a message, rather than at its first
    // call.
    rt->runtime = dlopen(QFile::encodeName(files.runtime()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!rt->runtime) {
        *error = QStringLiteral("cannot load %1: %2").arg(files.runtime(), dlError());
        return nullptr;
    }
    const QString modulePath = ModelFiles::module();
    if (modulePath.isEmpty() || !QFileInfo(modulePath).isFile()) {
        *error = QStringLiteral("the Whisper module is missing (%1)").arg(modulePath);
        return nullptr;
    }
    rt->module = dlopen(QFile::encodeName(modulePath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!rt->module) {
        *error = QStringLiteral("cannot load %1: %2").arg(modulePath, dlError());
        return nullptr;
    }
    const auto load = reinterpret_cast<PmWhisperLoad>(dlsym(rt->module, "pm_whisper_load"));
    rt->decode = reinterpret_cast<PmWhisperDecode>(dlsym(rt->module, "pm_whisper_decode"));
    rt->release = reinterpret_cast<PmWhisperFree>(dlsym(rt->module, "pm_whisper_free"));
    // The function that frees the model is required before one is loaded, so a loaded model can be
    // released.
    if (!load || !rt->decode || !rt->release) {
        *error = QStringLiteral("%1 is not the Whisper module").arg(modulePath);
        return nullptr;
    }
    std::array<char, 512> message{};
    // The module gets the folder, not the path of model.bin. The buffer starts zeroed, so it reads
    // as empty text if nothing is written to it.
    rt->model = load(QFile::encodeName(files.folder).constData(), threads, message.data(), message.size());
    if (!rt->model) {
        *error = QStringLiteral("cannot load the Whisper model in %1: %2")
                     .arg(files.folder, QString::fromUtf8(message.data()));
        return nullptr;
    }
    return std::unique_ptr<WhisperModel>(new WhisperModel(std::move(rt), std::move(*tokenizer)));
}

bool WhisperModel::transcribe(std::span<const float> audio, const QString& prompt, Transcript& out, QString* error)
{
    // Cleared first, so a failed call leaves a transcript without words, which silent() reports as
    // silent.
    out = {};
    if (audio.size() > longestFrames * hopSamples)
        audio = audio.last(longestFrames * hopSamples);
    // At 100 frames a second, 3 s of audio gives 301 frames and is raised to 1000; a full 30 s
    // gives 3001 and is cut to 3000.
    const std::size_t frames = std::clamp(audio.size() / hopSamples + 1, shortestFrames, longestFrames);
    const std::vector<float> features = logMel(audio, frames);

    // What came before, then the transcript with timestamps: they let the
    // decoder end where the speech ends instead of repeating it.
    std::vector<int> tokens;
    if (!prompt.isEmpty()) {
        // The leading space gives the first word the same tokens it would have inside a sentence.
        // promptLength() adds it too, so its count agrees with this one.
        std::vector<int> text = m_tokenizer.encode(QLatin1Char(' ') + prompt);
        // The front is dropped, so the end of the prompt survives: of 300 tokens the first 77 go.
        // The two special tokens are not counted in the capacity.
        if (int(text.size()) > promptCapacity)
            text.erase(text.begin(), text.end() - promptCapacity);
        tokens.push_back(m_tokenizer.special(QStringLiteral("<|startofprev|>")));
        tokens.insert(tokens.end(), text.begin(), text.end());
    }
    tokens.push_back(m_tokenizer.special(QStringLiteral("<|startoftranscript|>")));
    // Taken from the audio that is left after trimming, not from the padded frames, so padding
    // does not raise the token limit. 3 s allows 24 + 24 = 48 new tokens; from 24.5 s on the limit
    // stays at 220.
    const double seconds = double(audio.size()) / 16000.0;
    const int maxNew = std::min(mostNewTokens, leastNewTokens + int(newTokensPerSecond * seconds));

    std::vector<int> written(std::size_t(mostNewTokens) + 8);
    PmWhisperOutput result{written.data(), int(written.size()), 0, 0, 0};
    std::array<char, 512> message{};
    if (!m_runtime->decode(m_runtime->model, features.data(), melBands, int(frames), tokens.data(), int(tokens.size()),
            maxNew, &result, message.data(), message.size())) {
        *error = QStringLiteral("Whisper failed: %1").arg(QString::fromUtf8(message.data()));
        return false;
    }
    // Cut to what was written: the zeros left behind would otherwise be decoded as token 0.
    written.resize(std::size_t(result.count));
    out.words = moonshine::spokenWords(m_tokenizer.decode(written), {}, m_speller);
    out.noSpeech = result.noSpeech;
    out.logProbability = result.logProbability;
    return true;
}

} // namespace pm::whisper
