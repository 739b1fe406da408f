// The collection writer: a record's document from XMLRecordOut, its element
// taken from between the collection's start and end, which are the same texts
// for every record of a form (the document builders write them from these
// constants).
#include "marc/xml/xml_collection.h"

#include <algorithm>

#include "marc/record/marc_record.h"
#include "marc/xml/xml_collection_frames.h"

namespace {

// Room for more octets at the end of the text, made before anything is
// appended, so that an allocation that fails appends nothing.
void MakeRoom(std::string& sOut, size_t more) {
    const size_t needed = sOut.size() + more;
    if (needed > sOut.capacity()) sOut.reserve(std::max(needed, 2 * sOut.capacity()));
}

}  // namespace

XmlCollectionWriter::XmlCollectionWriter(int32_t sForm) : form_(sForm) {
    if (sForm == 0) {
        start_ = xml_collection::kMarcxmlStart;
        end_ = xml_collection::kMarcxmlEnd;
    } else if (sForm == 1 || sForm == 3 || sForm == 5) {
        start_ = xml_collection::kModsStart;
        end_ = xml_collection::kModsEnd;
    }
}

bool XmlCollectionWriter::Add(Utf8MarcRecordClass& record, std::string& sOut) {
    addErrorText_.clear();
    if (start_.empty()) {
        addErrorText_ = "Form " + std::to_string(form_) + " has no collection";
        return false;
    }
    if (!record.RecordPresent()) {
        // A failed load leaves its reason; an object never loaded has none.
        const std::string sLoadError = record.IsMarcErrorText();
        addErrorText_ = sLoadError.empty() ? "The object holds no record: none loaded or started with NewRecord"
                                           : "The object holds no record: its last load failed (" + sLoadError + ")";
        return false;
    }
    // A kind the form does not cover gets no document, or another one (an
    // authority record's MADS for a MODS form).
    const std::string sDocument = record.XMLRecordOut(form_);
    const std::string_view document(sDocument);
    if (document.size() < start_.size() + end_.size() || document.substr(0, start_.size()) != start_ ||
        document.substr(document.size() - end_.size()) != end_) {
        addErrorText_ = "A record of kind " + record.MarcRecordFormat() + " has no " +
                        (form_ == 0 ? "MARCXML" : "MODS") + " document";
        return false;
    }
    const std::string_view element = document.substr(start_.size(), document.size() - start_.size() - end_.size());
    MakeRoom(sOut, (started_ ? 0 : start_.size()) + element.size());
    if (!started_) {
        sOut += start_;
        started_ = true;
        records_ = 0;
    }
    sOut += element;
    ++records_;
    return true;
}

void XmlCollectionWriter::Finish(std::string& sOut) {
    if (start_.empty()) return;
    MakeRoom(sOut, (started_ ? 0 : start_.size()) + end_.size());
    if (!started_) {
        sOut += start_;
        records_ = 0;
    }
    sOut += end_;
    started_ = false;
}
