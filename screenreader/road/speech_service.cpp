// The road's speech service: "playSnippet" requests spoken by the speech engine.
#include "speech_service.h"
#include "TestWait.h"

#include <chrono>

#include <cjson/cJSON.h>

#include "tts_stream.h"

namespace srroad {

namespace {

// The SSML document the service gives the engine: the request's text in a speak element of the
// test voice's language (the text may hold SSML elements of its own).
std::string documentOf(const std::string& text) {
    // Turns the reader's requests into recorded utterances that a test can wait for. The bus calls
    // onEvent, which has speak parse the request, wrap its text in this document and synthesise
    // it, then appends the result to spoken_ and wakes waitFor. The mutex guards spoken_, which
    // only grows, so a count taken earlier marks where new utterances begin.
    return "<speak version=\"1.1\" xml:lang=\"xx-TL\" "
           "xmlns=\"http://www.w3.org/2001/10/synthesis\">" +
           text + "</speak>";
}

}  // namespace

SpeechService::SpeechService(const char* readerService)
    : handle_(SipcOpenNoName()), readerService_(readerService) {
    SipcSubscribeExt(handle_, readerService, "playSnippet", onEvent, this);
}

SpeechService::~SpeechService() {
    // Names the same service, event and object as the subscription, and comes before the handle is
    // closed.
    SipcUnsubscribeExt(handle_, readerService_.c_str(), "playSnippet", this);
    SipcClose(handle_);
}

void SpeechService::onEvent(SipcHandleStruct*, const char*, SipcEventHandleStruct* event,
                            void* data) {
    auto* self = static_cast<SpeechService*>(data);
    const char* request = nullptr;
    // An unreadable request still becomes an utterance, one that is not well formed, so a test
    // waiting for it gets an entry.
    if (SipcGetStringParam(event, &request) != sipcErrNone || !request) request = "";
    // Synthesis runs before the lock is taken, so count() and waitFor() aren't blocked by it.
    Utterance spoken = self->speak(request);
    std::lock_guard lock(self->mutex_);
    self->spoken_.push_back(std::move(spoken));
    self->arrived_.notify_all();
}

Utterance SpeechService::speak(const std::string& request) {
    Utterance out;
    cJSON* json = cJSON_Parse(request.c_str());
    const cJSON* text = cJSON_GetObjectItemCaseSensitive(json, "playbackText");
    out.wellFormed = cJSON_IsString(text);
    if (out.wellFormed) out.playbackText = text->valuestring;
    cJSON_Delete(json);
    // Without a voice the utterance keeps its text but has no document, samples or words.
    if (!out.wellFormed || !host_.voice) return out;
    out.document = documentOf(out.playbackText);
    speechtest::Spoken sound = speechtest::speak(host_.voice, out.document.c_str());
    out.samples = sound.samples.size();
    // A word mark holds byte offsets into the document, its end exclusive: a = 3 and b = 7 take
    // four bytes. Marks outside the document are skipped, as substr would throw for a start past
    // the end.
    for (const tts_mark& mark : sound.marks)
        if (mark.kind == TTS_MARK_WORD && mark.a >= 0 && mark.b >= mark.a &&
            static_cast<size_t>(mark.b) <= out.document.size())
            out.words.push_back(out.document.substr(static_cast<size_t>(mark.a),
                                                    static_cast<size_t>(mark.b - mark.a)));
    return out;
}

std::vector<Utterance> SpeechService::waitFor(size_t n) {
    std::unique_lock lock(mutex_);
    // The wait is bounded, so the copy returned may hold fewer than n utterances; callers check
    // its size.
    testwait::on(arrived_, lock, [&] { return spoken_.size() >= n; });
    return spoken_;
}

size_t SpeechService::count() {
    std::lock_guard lock(mutex_);
    return spoken_.size();
}

}  // namespace srroad
