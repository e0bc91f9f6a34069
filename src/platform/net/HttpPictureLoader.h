#pragma once
#include <memory>
#include <string>

#include "platform/Services.h"

namespace kestrova::net {

// Downloads pictures over HTTP(S) with a size limit and hands the bytes to
// the decoder; each picture becomes a sprite of its own ("picture_1", ...).
class HttpPictureLoader : public PictureLoader {
public:
    static constexpr std::size_t kMaxBytes = 2 * 1024 * 1024;

    HttpPictureLoader(std::shared_ptr<HttpClient> http, std::shared_ptr<PictureDecoder> decoder);
    std::optional<std::string> load(const std::string& url, std::string& error) override;

private:
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<PictureDecoder> decoder_;
    int made_ = 0;
};

// Accepts what starts like a PNG, JPEG or GIF file and keeps only the
// sprite's name (the headless engine draws nothing).
class PictureSignatureDecoder : public PictureDecoder {
public:
    bool decode(const std::string& sprite, const std::string& bytes) override;
};

}  // namespace kestrova::net
