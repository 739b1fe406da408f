// The collection writer: a record's document from XMLRecordOut, its element
// taken from between the collection's start and end, which are the same texts
// for every record of a form (the document builders write them from these
// constants).
#include "marc/xml/xml_collection.h"

#include "marc/record/marc_record.h"
#include "marc/xml/xml_collection_frames.h"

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
    if (start_.empty() || record.MarcRecordIn().empty()) return false;
    const std::string sDocument = record.XMLRecordOut(form_);
    const std::string_view document(sDocument);
    if (document.size() < start_.size() + end_.size() || document.substr(0, start_.size()) != start_ ||
        document.substr(document.size() - end_.size()) != end_)
        return false;
    if (!started_) {
        sOut += start_;
        started_ = true;
    }
    sOut += document.substr(start_.size(), document.size() - start_.size() - end_.size());
    ++records_;
    return true;
}

void XmlCollectionWriter::Finish(std::string& sOut) {
    if (start_.empty()) return;
    if (!started_) sOut += start_;
    sOut += end_;
    started_ = false;
    records_ = 0;
}
