// TextObjectComments: the user's comments of a text object file, found line by line in
// the file the reader read, each kept with what it stands before:
// - the header (the comment lines the file starts with, up to a blank line or the first
//   "Begin Code") and the comments of Code blocks go with the module;
// - comments above a top-level "Type" line go with that object, above a member's line
//   (Dim, Static, Const, Global Const, Declare, Event, Property, a procedure with or
//   without Private and Static, an embedded object's "Type") with the
//   member, above "End Type" with the object's end; the comment after a declaration on
//   its line with the member too (after a "Type" line: with the top-level object, or
//   with the embedded object's member), the comment after an "End Type" with the object
//   it ends; each declaration's line as written with its members.
// Comments inside procedures are the procedures' own text and are not collected here.
// The lines the writer adds itself ("' METHODS for object: ...", "' Reconstruction
// commands for object: ..." and the "'" after it) are not the user's and are skipped.
#pragma once

#include <string>
#include <vector>

#include "store/interobj.h"

class EventDef;
class Field;

struct TextObjectComment {
  std::vector<std::string> path;  // the object: its top-level name, then embedded names
  InterObjRep::CommentPlace place;
  std::string member;
  std::string text;  // whole lines without their indent, joined by "\n"
};

// A declaration's line as the file gave it ("Static Hits As Long", "Global Const Limit =
// 10"), kept with each member it declares beside the writer's own text of the member at
// read time: while that text is unchanged the writer gives back the line as written.
struct DeclarationAsWritten {
  std::string line;   // the whole line without its indent, its end-of-line comment kept
  std::string made;   // the writer's text of the member when the file was read
  int members = 1;    // how many members the line declares ("Dim A, B As Long": 2)
};

// The record of member on obj; false when there is none.
bool FindDeclarationAsWritten(const InterObjRep& obj, const char* member, DeclarationAsWritten& out);

// The writer's own declaration lines: a data field's ("Const Limit& = 5" for a constant),
// an event's, an embedded object's "Type" line, a top-level object's "Type" line.
std::string TextObjDataDeclaration(InterObjRep& obj, Field& f);
std::string TextObjEventDeclaration(const EventDef& e);
std::string TextObjEmbedDeclaration(const Field& f);
std::string TextObjTypeHeader(InterObjRep& obj);

// The comment after a declaration on its line, from its "'" on; "" when there is none.
std::string TextObjEndOfLineComment(const std::string& line);

class TextObjectComments {
 public:
  static TextObjectComments Scan(const std::vector<std::string>& lines);

  // Gives the comments to the objects the file made (by name) and to module m.
  void apply(unsigned char m) const;

  std::string header, code;
  std::vector<TextObjectComment> members;
};

// The writer's heading lines.
extern const char kTextObjMethodsHeading[];         // "' METHODS for object: "
extern const char kTextObjReconstructionHeading[];  // "' Reconstruction commands for object: "
