#pragma once
// The project's reference server (server/src/main.js) started for a test on
// 127.0.0.1 with a free port (PORT=0, read from its "listening HOST:PORT"
// line) and a database in memory; stopped when the object goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace kestrova::test {

class ReferenceServer {
public:
    // `settings`: environment values for the server (FB_GRAPH_URL, ...).
    // `script`: another Node.js program under the source tree that answers
    // the same way (a "listening HOST:PORT" line first), such as a proxy in
    // front of the server.
    explicit ReferenceServer(const std::map<std::string, std::string>& settings = {},
                             const std::string& script = "server/src/main.js") {
        std::map<std::string, std::string> env{{"PORT", "0"},          {"HOST", "127.0.0.1"}, {"KESTROVA_DB", ":memory:"},
                                               {"LOG_LEVEL", "silent"}, {"SCRYPT_N", "1024"},  {"REST_RATE", "100000"}};
        for (const auto& [k, v] : settings) env[k] = v;
        std::vector<std::string> entries;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!env.count(entry.substr(0, entry.find('=')))) entries.push_back(entry);
        }
        for (const auto& [k, v] : env) entries.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);

        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the server");
        std::string node = "node", program = std::string(KESTROVA_SOURCE_DIR) + "/" + script;
        char* argv[] = {node.data(), program.data(), nullptr};
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // The server goes with the test process, also when that is killed
            // or crashes before its destructors run.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            dup2(out[1], STDOUT_FILENO);
            execvpe("node", argv, envp.data());
            _exit(127);
        }
        close(out[1]);
        if (pid_ < 0) {
            pid_ = 0;
            close(out[0]);
            throw std::runtime_error("node could not be started");
        }
        out_ = out[0];
        const std::string line = readLine(std::chrono::seconds(30));
        const std::string prefix = "listening ";
        if (line.rfind(prefix, 0) != 0) {
            stop();
            throw std::runtime_error("the reference server did not start: \"" + line + "\"");
        }
        address_ = line.substr(prefix.size());
    }
    ~ReferenceServer() { stop(); }
    ReferenceServer(const ReferenceServer&) = delete;
    ReferenceServer& operator=(const ReferenceServer&) = delete;

    // Ends the server the way a crash or a pulled cable would: no goodbye to
    // its connections (a stop tells every Socket.IO client "io server disconnect").
    void crash() {
        if (pid_ > 0) kill(pid_, SIGKILL);
        stop();
    }

    const std::string& address() const { return address_; }  // "HOST:PORT"
    std::string apiUrl() const { return "http://" + address_ + "/api/v1/"; }
    std::string socketUrl() const { return "http://" + address_; }

private:
    std::string readLine(std::chrono::seconds limit) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            if (read(out_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = 0;
        }
        if (out_ >= 0) close(out_);
        out_ = -1;
    }

    pid_t pid_ = 0;
    int out_ = -1;
    std::string address_;
};

}  // namespace kestrova::test
