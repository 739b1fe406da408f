#pragma once
// The index plans of the reader's statements, for its tests and the search
// benchmark: each search form once, so that its statements can be recorded,
// and the steps of their plans that read a whole table.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class VgerReaderClass7;

namespace testsupport {

// The heading and subdivision searches, each form once; `nonLatin` is a
// heading in a script that is searched in CHR form. The truncated search in
// CHR form (a LIKE against an expression) reads every heading and is not
// among them.
void SearchEachHeadingForm(VgerReaderClass7& reader, int16_t& set, const std::string& nonLatin);

// The call-number, standard-number, link and barcode searches, each form once.
void SearchEachNumberForm(VgerReaderClass7& reader, int16_t& set);

// The detail text of each step of a statement's plan ("SEARCH ...", "SCAN ...").
using PlanSteps = std::function<std::vector<std::string>(const std::string& sql)>;

// Each statement's plan (EXPLAIN QUERY PLAN) searches an index: what comes
// back is each step that scans a table, as "statement -> step", and
// "statement -> no plan" for a statement without steps; nothing when every
// statement searches an index.
std::vector<std::string> TableScans(const std::vector<std::string>& statements, const PlanSteps& stepsOf);
// The same, each plan read through the reader.
std::vector<std::string> TableScans(VgerReaderClass7& reader, const std::vector<std::string>& statements);

}  // namespace testsupport
