#pragma once
#include <cstdint>
#include <optional>

#include "platform/Behaviour.h"

namespace kestrova {

// A coin counter: every 0.2 s it shows the session's balance when that has
// changed. The first check always writes, so a balance of 0 reads 0 rather
// than the text the counter was designed with.
class UpdateCoinsFrameValue : public Behaviour {
public:
    static constexpr double kInterval = 0.2;

    void start() override;

private:
    void check();

    std::optional<std::int64_t> shown_;
};

}  // namespace kestrova
