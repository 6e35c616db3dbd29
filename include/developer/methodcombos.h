// The method editor window's three lists, each an owner-drawn combo box that works out
// from the store how every entry is drawn:
//   TObjectsCombo  the object and its embedded objects (every entry bold); an entry
//                  stands for the object at its place in the root's embedding order;
//   TMethodCombo   the object's members: bold when the object defines the member itself,
//                  grey for a compiled member (no Basic source to show);
//   TEventCombo    the object's events (those its class and ancestors define, then
//                  those its native object adds): bold when the object has a handler.
// Each list reads the object it was last filled from; an object that went away since
// draws every entry plainly.
#pragma once

#include <string>

#include "developer/ovdev_api.h"
#include "developer/ownerdrawcombo.h"
#include "store/faultp.h"

class InterObjRep;

class OVDEV_API TObjectsCombo : public TOwnerDrawCombo {
 public:
  using TOwnerDrawCombo::TOwnerDrawCombo;

  EntryState EntryStateAt(int index) override;
  // The live object at index: the root looked up in the store by entry 0, then its
  // embedded objects walked in the list's order; null when it is gone or out of range.
  InterObjRep* ObjectAt(int index) const;
  // "Form1.Panel.Button1" for the entry at index; "" when ObjectAt gives none.
  std::string FullNameAt(int index) const;
};

class OVDEV_API TMethodCombo : public TOwnerDrawCombo {
 public:
  TMethodCombo(TWindow* owner, int id, int x, int y, int w, int h);

  // Fills the list with obj's members and keeps obj for the entry states.
  void Fill(InterObjRep* obj);
  EntryState EntryStateAt(int index) override;
  // Whether the object the list was filled from defines the entry's member itself.
  bool IsOwnEntry(int index) const;

 private:
  Faultp<InterObjRep> obj_;  // uncounted
};

class OVDEV_API TEventCombo : public TOwnerDrawCombo {
 public:
  TEventCombo(TWindow* owner, int id, int x, int y, int w, int h);

  // Empties the list and adds the names of obj's event definitions, own and inherited,
  // then each name of its native's event list ("\n" after each name) not yet listed.
  void Fill(InterObjRep* obj);
  EntryState EntryStateAt(int index) override;

 private:
  Faultp<InterObjRep> obj_;  // uncounted
};
