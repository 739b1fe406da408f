// Forms 1, 3 and 5 of XMLRecordOut for bibliographic records: the MODS 3.2
// document. XmlModsDocument writes the modsCollection root (MODS 3.2
// namespace and schema location) and one mods element; each section walks
// the record on its own and appends its lines, in the order below. The
// sections live in files of their own; the thesaurus codes of a second
// indicator and the small code and character helpers they share are in
// xml_codes.h.
#include <string>
#include <string_view>

#include "marc/record/marc_record.h"
#include "marc/xml/xml_collection_frames.h"


std::string Utf8MarcRecordClass::XmlModsDocument() {
    std::string sOut(xml_collection::kModsStart);
    sOut += "\r\n\t<mods>";
    XmlModsTitleInfo(sOut);
    XmlModsName(sOut);
    XmlModsTypeOfResource(sOut);
    XmlRecordOutGenreSection(sOut, m.XmlCrlfTabTab);
    XmlModsGenreHeadings(sOut);
    XmlModsOriginInfo(sOut);
    XmlModsLanguage(sOut);
    XmlModsPhysicalDescription(sOut);
    XmlModsAbstract(sOut);
    XmlModsTableOfContents(sOut);
    XmlModsTargetAudience(sOut);
    XmlModsNote(sOut);
    XmlModsSubject(sOut);
    XmlModsClassification(sOut);
    XmlModsRelatedItem(sOut);
    XmlModsIdentifier(sOut);
    XmlModsLocation(sOut);
    XmlModsAccessCondition(sOut);
    XmlModsRecordInfo(sOut);
    sOut += "\r\n\t</mods>";
    sOut += xml_collection::kModsEnd;
    return sOut;
}
