// Starting a program of the program folder, or opening a document or web address with the
// desktop's handler. Window thread.
#pragma once

#include <QString>

#include <vector>

namespace cw {

class ShellOpener {
  public:
    virtual ~ShellOpener() = default;

    // fileName: a program (an executable binary, or an executable script starting with "#!")
    // starts as a detached process, with params split into arguments (quotes group words, as on a
    // command line), in the folder defaultDir (the program folder when empty); any other existing
    // file, executable bit or not, and a name that is no file but an address with a scheme
    // ("http://..."), opens with the desktop's handler. showCmd is accepted and ignored: a window is
    // always shown normally. Texts are taken whole, whatever their length.
    // Returns false when nothing could be started or opened; callers may ignore it.
    virtual bool shellOpenFile(const QString& fileName, const QString& params, const QString& defaultDir,
                               int showCmd) = 0;
};

class DesktopShellOpener final : public ShellOpener {
  public:
    bool shellOpenFile(const QString& fileName, const QString& params, const QString& defaultDir,
                       int showCmd) override;
};

// Test double: records each call and returns result.
class FakeShellOpener final : public ShellOpener {
  public:
    struct Call {
        QString fileName, params, defaultDir;
        int showCmd;
    };
    bool shellOpenFile(const QString& fileName, const QString& params, const QString& defaultDir,
                       int showCmd) override {
        calls.push_back({fileName, params, defaultDir, showCmd});
        return result;
    }
    std::vector<Call> calls;
    bool result = true;
};

} // namespace cw
