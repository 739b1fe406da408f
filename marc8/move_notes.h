#pragma once
// What every move of a record between character sets shares: the fields it leaves as they stand,
// and the notes of what it could not carry over, which the move tells in the load's warning
// (Utf8MarcRecordClass::TellMoveNotes).
//
// Every move takes the same fields: all but 005-008, whose characters count by position (the
// other control fields too, so that a move and its way back take the same text).

#include <string_view>

struct Utf8MarcRecordState;

namespace move_notes {

inline bool LeftByMoves(std::string_view sTag) {
    return sTag.size() == 3 && sTag[0] == '0' && sTag[1] == '0' && sTag[2] >= '5' && sTag[2] <= '8';
}

// What a note says of its field; the note is kept as this octet, the tag and a field terminator.
enum class Note : char {
    CodeStandIn = 'c',  // a subfield code the new set does not hold stands as the set's stand-in
    TextStandIn = 't',  // octets that read as no character stand as the octet 0x1A in the new set
    LeftAsItStands = 'f',  // a field the moves leave holds octets outside ASCII on the way into an 8-bit set
};

// Notes the kind for the field of the tag, once, while a move runs (nothing outside one).
void NoteField(Utf8MarcRecordState& m, Note kind, std::string_view sTag);

// On a move into an 8-bit set: notes a field the moves leave (LeftByMoves) whose text holds
// octets outside ASCII, which the set moved into may read otherwise.
void NoteLeftField(Utf8MarcRecordState& m, std::string_view sTag, std::string_view sText);

}  // namespace move_notes
