/*
 * Runs each heading, subdivision, number, link and barcode search form on one reader and result
 * set, so that their statements can be recorded, and reports the plan steps of given statements
 * that scan a table. The list overload of TableScans does the filtering through any step source.
 * The reader overload feeds it rows of EXPLAIN QUERY PLAN.
 */
#include "db/index_plans.h"

#include "db/library_reader.h"

namespace testsupport {

void SearchEachHeadingForm(VgerReaderClass7& reader, int16_t& set, const std::string& nonLatin) {
    reader.SearchBibHeading("100", "10", "Smith", set, false);
    reader.SearchBibHeading("245", "10", "Smith", set, true);
    reader.SearchHeading("Smith", set, false, false, "AB", "p");
    reader.SearchHeading("Smith ", set, true, true, "", "");
    reader.SearchHeading(nonLatin, set, false, true, "", "");
    reader.SearchHeadingBlock("Smith", set, true, true, "A", "", 10);
    reader.SearchHeadingIDAuth("1", set);
    reader.SearchHeadingIDBib("1", set);
    reader.SearchSubdiv("a", "History", set, true, false, "x");
    reader.SearchSubdiv("a", "History", set, false, true, "");
    reader.SearchSubdivIDAuth("1", set);
    reader.SearchSubdivIDBib("1", set);
    reader.SearchSubdivIDHeading("1", set, false);
}

void SearchEachNumberForm(VgerReaderClass7& reader, int16_t& set) {
    // Each number search runs untruncated, then truncated. The call-number loops cover 2 × 2 × 3 =
    // 12 forms for each truncation, 24 in all.
    for (bool truncated : {false, true}) {
        for (bool native : {false, true})
            for (bool bibIndex : {false, true})
                for (const char* type : {"0", "8", "*"})
                    reader.SearchCallNumber(type, "QA76.9", set, truncated, native, false, bibIndex);
        reader.SearchBibStandardNumber("020", "*", "0306406152", set, truncated, false);
        reader.SearchBibStandardNumber("020", "a", "0306406152", set, truncated, false);
        reader.SearchAuthStandardNumber("010", "*", "n 79021164", set, truncated, false);
        reader.SearchAuthStandardNumber("010", "a", "n 79021164", set, truncated, false);
        reader.SearchUrl("http://example.org/a", set, truncated);
    }
    reader.SearchItemBarcode("39001", set);
    reader.SearchBarcodesForItem("100", set);
}

std::vector<std::string> TableScans(const std::vector<std::string>& statements, const PlanSteps& stepsOf) {
    std::vector<std::string> scans;
    for (const std::string& sql : statements) {
        const std::vector<std::string> steps = stepsOf(sql);
        // A statement with no plan steps is reported, so that it cannot pass for one that searches
        // an index.
        if (steps.empty()) scans.push_back(sql + " -> no plan");
        // Any step whose text contains "SCAN" counts, so one statement can add several lines.
        for (const std::string& step : steps)
            if (step.find("SCAN") != std::string::npos) scans.push_back(sql + " -> " + step);
    }
    return scans;
}

std::vector<std::string> TableScans(VgerReaderClass7& reader, const std::vector<std::string>& statements) {
    return TableScans(statements, [&reader](const std::string& sql) {
        // Set 0 asks ExecuteSQL for a new set, and its number comes back in plan. Column 4 of each
        // plan row is the step's detail text.
        int16_t plan = 0;
        reader.ExecuteSQL("EXPLAIN QUERY PLAN " + sql, plan);
        std::vector<std::string> steps;
        while (reader.GetNextRow(plan)) steps.push_back(reader.CurrentRow(plan, 4));
        return steps;
    });
}

}  // namespace testsupport
