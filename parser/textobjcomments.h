// TextObjectComments: the user's comments of a text object file, found line by line in
// the file the reader read, each kept with what it stands before:
// - the header (the comment lines the file starts with, up to a blank line or the first
//   "Begin Code") and the comments of Code blocks go with the module;
// - comments above a top-level "Type" line go with that object, above a member's line
//   (Dim, Const, Declare, Event, a procedure, an embedded object's "Type") with the
//   member, above "End Type" with the object's end; the comment after a declaration on
//   its line with the member too.
// Comments inside procedures are the procedures' own text and are not collected here.
// The lines the writer adds itself ("' METHODS for object: ...", "' Reconstruction
// commands for object: ..." and the "'" after it) are not the user's and are skipped.
#pragma once

#include <string>
#include <vector>

#include "store/interobj.h"

struct TextObjectComment {
  std::vector<std::string> path;  // the object: its top-level name, then embedded names
  InterObjRep::CommentPlace place;
  std::string member;
  std::string text;  // whole lines without their indent, joined by "\n"
};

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
