/*
 * Turns a web address into a sprite: the body is downloaded through the shared HTTP client and
 * decoded under a fresh name, which the caller gets only if decoding succeeds. A refused address,
 * a bad status, an HttpError or a refused picture gives nullopt, with the reason in error.
 */
#include "platform/net/HttpPictureLoader.h"

namespace kestrova::net {

HttpPictureLoader::HttpPictureLoader(std::shared_ptr<HttpClient> http, std::shared_ptr<PictureDecoder> decoder)
    : http_(std::move(http)), decoder_(std::move(decoder)) {}

std::optional<std::string> HttpPictureLoader::load(const std::string& url, std::string& error) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        error = "not a web address";
        return std::nullopt;
    }
    HttpRequest request;
    request.url = url;
    request.maxResponseBytes = kMaxBytes;
    try {
        const HttpResponse r = http_->perform(request);
        if (r.status / 100 != 2) {
            error = "the picture's server answered with status " + std::to_string(r.status);
            return std::nullopt;
        }
        // Counted before decoding, so a refused picture uses up its number: if picture_1 fails,
        // the next is picture_2.
        std::string sprite = "picture_" + std::to_string(++made_);
        if (!decoder_->decode(sprite, r.body)) {
            error = "the download is no picture that can be shown";
            return std::nullopt;
        }
        return sprite;
    } catch (const HttpError& e) {
        error = e.what();
        return std::nullopt;
    }
}

bool PictureSignatureDecoder::decode(const std::string&, const std::string& bytes) {
    // compare stops at the end of bytes, so an empty or short body just does not match.
    const auto startsWith = [&bytes](std::string_view magic) { return bytes.compare(0, magic.size(), magic) == 0; };
    return startsWith("\x89PNG\r\n\x1a\n") || startsWith("\xff\xd8\xff") || startsWith("GIF87a") || startsWith("GIF89a");
}

}  // namespace kestrova::net
