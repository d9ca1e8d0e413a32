/*
 * Builds chunked responses that send a body slowly or at great length, piece by piece, until done
 * or until a write fails.
 */
#include "HostileAnswers.h"

#include <chrono>
#include <memory>

void AnswerTrickling(LoopbackServer& server, httplib::Response& response, std::string body) {
    // The provider is called after this function returns, so the body lives in a shared pointer
    // that the lambda holds.
    auto text = std::make_shared<std::string>(std::move(body));
    response.set_chunked_content_provider(
        "application/rss+xml", [&server, text](size_t offset, httplib::DataSink& sink) {
            if (offset >= text->size()) {
                sink.done();
                return true;
            }
            if (!sink.write(text->data() + offset, std::min<size_t>(2, text->size() - offset)))
                return false;
            // One second passes between 2-byte pieces; false ends the answer once the server
            // begins to stop.
            return !server.WaitUntilStopping(std::chrono::seconds(1));
        });
}

void AnswerAtLength(httplib::Response& response, std::string chunk, long long most, const std::string& contentType) {
    auto piece = std::make_shared<std::string>(std::move(chunk));
    response.set_chunked_content_provider(contentType, [piece, most](size_t offset, httplib::DataSink& sink) {
        // most is checked only before each write, so with a 10-byte chunk and most 25 the writes
        // start at 0, 10 and 20, giving 30 bytes.
        if (static_cast<long long>(offset) >= most) {
            sink.done();
            return true;
        }
        return sink.write(piece->data(), piece->size());
    });
}
