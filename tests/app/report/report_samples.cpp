/*
 * Each call reads a stored JSON report from the busy fixture's folder and parses it again, so a
 * test may change its own copy freely.
 */
#include "report_world.h"

#include "core/util/json.h"

namespace ondrika::testing {

AnalysisReport storedReport(const std::string& name) {
    const std::string text = readFile(std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "app" / "busy" / "reports" / name);
    return analysisReportFromJson(json::parse(text).root());
}

AnalysisReport fullReport() { return storedReport("report-full.json"); }
AnalysisReport noAIReport() { return storedReport("report-no-ai.json"); }

}  // namespace ondrika::testing
