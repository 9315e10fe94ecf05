#include "gui/register_tools.h"

#include <atomic>

namespace {

// TODO(ShowGlobalRegisterStatus, VerifyPrecalcFilesOnDisk, ShowMaxMateOfType,
// ShowPositionInformation, VerifyPrecalcDataThreadProc,
// PastePositionOfTypeByIndex, StepPositionOfType, GeneratePrecalcData):
// stand-in until the register's tools land: each says that it is not
// available and changes nothing.
class TUnavailableRegisterTools final : public TRegisterTools {
public:
    std::string GlobalRegisterStatus() override { return kUnavailable; }
    std::string VerifyPrecalcFilesOnDisk(bool, const TChessboard*) override { return kUnavailable; }
    std::string ShowMaxMateOfType(TChessboard&, bool) override { return kUnavailable; }
    std::string PositionInformation(TChessboard&) override { return kUnavailable; }
    std::string VerifyPrecalcData(TChessboard&, bool) override { return kUnavailable; }
    bool PastePositionOfTypeByIndex(TChessProblem&, const std::string&, std::string& message) override {
        message = kUnavailable;
        return false;
    }
    bool StepPositionOfType(TChessProblem&, int, std::string& message) override {
        message = kUnavailable;
        return false;
    }
    int GeneratePrecalcData(TChessProblem&, bool) override { return 2; }

private:
    static constexpr const char* kUnavailable = "The tools of the global register are not available in this build.";
};

TUnavailableRegisterTools g_unavailable;
std::atomic<TRegisterTools*> g_pTools{nullptr};

}  // namespace

TRegisterTools& RegisterTools() {
    TRegisterTools* tools = g_pTools.load();
    return tools != nullptr ? *tools : g_unavailable;
}

void SetRegisterTools(TRegisterTools* tools) { g_pTools = tools; }
