// A master-detail form as a new user writes it from the guides: customers and their
// orders, two record sets, a box bound to each, the orders' RecordSource set anew in the
// customers' "Reposition" handler. ovrun runs it on SQLite and PostgreSQL, AutoUpdate
// True and False, and the test works it by the real mouse and keys: an order typed over
// and left by "Next order", orders typed over and left by a move of the customers (the
// new RecordSource is the only thing that leaves them), then the form closed and the
// program started again, where every edit is shown; the orders table read back by the
// test's own connection holds every edit.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formrunkit.h"
#include "odbckit.h"
#include "pg_support.h"
#include "testkit/owndatabase.h"

namespace {

using odbckit::Peer;

const char kCaption[] = "Orders";

// The program over the tables customers and orders of the data source connect.
std::string Program(const std::string& connect, bool autoUpdate, const std::string& customers,
                    const std::string& orders) {
  const std::string autoText = autoUpdate ? "True" : "False";
  return R"(Begin Code
  ModuleManager.PublishObjectDLL("oviui1")
  ModuleManager.PublishObjectDLL("oviui2")
End Code

Type OrdersForm From Form
  Type Customers From RecordSet
  End Type
  Type Orders From RecordSet
  End Type
  Type NameBox From TextBox
  End Type
  Type ItemBox From TextBox
  End Type
  Type NextOrder From Button
  End Type
  Type NextCustomer From Button
  End Type
  Type FirstCustomer From Button
  End Type

  ' The orders of the customer shown.
  Sub Customers_Reposition()
    If Not Customers.EOF Then
      Orders.RecordSource = "SELECT * FROM )" + orders +
         R"( WHERE cust_id = " & Customers.CurrentRecord.Fields("cust_id").Value() & " ORDER BY order_id"
    End If
  End Sub

  Sub NextOrder_Click()
    Orders.MoveNext
  End Sub

  Sub NextCustomer_Click()
    Customers.MoveNext
  End Sub

  Sub FirstCustomer_Click()
    Customers.MoveFirst
  End Sub
End Type

Type Shop From Application
  Sub Startup()
    MainForm = OrdersForm
  End Sub

  Function CanClose() As Integer
    OrdersForm.Orders.UpdateAll
    CanClose = True
  End Function
End Type

Begin Code
  OrdersForm.Caption = ")" + kCaption + R"("
  OrdersForm.Move 1500, 1500, 6000, 3600
  OrdersForm.Customers.Connect = ")" + connect + R"("
  OrdersForm.Customers.Database.AutoUpdate = )" + autoText + R"(
  OrdersForm.Customers.RecordSource = "SELECT * FROM )" + customers + R"( ORDER BY cust_id"
  OrdersForm.Orders.Connect = ")" + connect + R"("
  OrdersForm.Orders.Database.AutoUpdate = )" + autoText + R"(
  OrdersForm.Orders.RecordSource = "SELECT * FROM )" + orders + R"( WHERE cust_id = 1 ORDER BY order_id"
  OrdersForm.NameBox.Move 300, 300, 3000, 400
  OrdersForm.NameBox.DataField = "name"
  Set OrdersForm.NameBox.DataSource = OrdersForm.Customers
  OrdersForm.ItemBox.Move 300, 900, 3000, 400
  OrdersForm.ItemBox.DataField = "item"
  Set OrdersForm.ItemBox.DataSource = OrdersForm.Orders
  OrdersForm.NextOrder.Caption = "Next order"
  OrdersForm.NextOrder.Move 300, 1600, 1600, 500
  OrdersForm.NextCustomer.Caption = "Next customer"
  OrdersForm.NextCustomer.Move 2000, 1600, 1600, 500
  OrdersForm.FirstCustomer.Caption = "First customer"
  OrdersForm.FirstCustomer.Move 3700, 1600, 1600, 500
End Code
)";
}

struct ShopForm {
  DWORD pid = 0;
  HWND form = nullptr, nameBox = nullptr, itemBox = nullptr;
};

std::string FindShop(ShopForm& w) {
  formrun::FormWithBoxes found;
  std::string missing = formrun::FindFormWithBoxes(found, kCaption, 2);
  w.pid = found.pid;
  w.form = found.form;
  if (!missing.empty()) return missing;
  w.nameBox = found.boxes[0];
  w.itemBox = found.boxes[1];
  return "";
}

std::string Shows(const ShopForm& w, const std::string& row) { return formrun::BoxesShow(w.nameBox, w.itemBox, row); }

std::string Press(const ShopForm& w, const char* caption) { return formrun::PressButton(w.form, caption); }

// Runs the program in dir while drive works its form, then closes the form; "ok" or the
// step that failed.
std::string RunShop(const testkit::TestDataDir& dir, const std::function<std::string(ShopForm&)>& drive,
                    testkit::ProcessOutcome* out) {
  std::string seen;
  testkit::ProcessBoxes boxes;
  std::thread driver([&] {
    ShopForm w;
    seen = FindShop(w);
    if (seen.empty()) seen = drive(w);
    if (seen.empty()) seen = boundform::CloseAndWait(w.form, w.pid);
    if (seen == "ok") return;
    testkit::Screenshot(boundform::Artefact("masterdetail_failed.png"));
    boundform::Terminate(w.pid);
  });
  *out = boxes.Run("\"" + testkit::ProgramFolder() + "\\ovrun.exe\" shop.obo -app Shop", 120000, dir.Path().c_str());
  driver.join();
  return seen;
}

TEST(MasterDetail, EveryOrderTypedBeforeACustomerMoveIsKept) {
  testkit::OwnDatabase own("ovdb_masterdetail");
  Peer lite(own.Connect());
  std::unique_ptr<Peer> pg;
  if (PostgresServer::available()) pg.reset(new Peer(POSTGRES_DSN));
  for (bool postgres : {false, true}) {
    if (postgres && !pg) continue;
    for (bool autoUpdate : {true, false}) {
      const std::string tag = std::string(postgres ? "pg" : "lite") + (autoUpdate ? "_auto" : "_held");
      SCOPED_TRACE(tag);
      Peer& peer = postgres ? *pg : lite;
      odbckit::Table customers(peer, "md_cust_" + tag, "cust_id INTEGER PRIMARY KEY, name VARCHAR(20)",
                               {"1, 'Ann'", "2, 'Bob'", "3, 'Cy'"});
      odbckit::Table orders(peer, "md_order_" + tag,
                            "order_id INTEGER PRIMARY KEY, cust_id INTEGER, item VARCHAR(20)",
                            {"1, 1, 'apples'", "2, 1, 'bread'", "3, 2, 'chalk'", "4, 3, 'dates'"});
      ASSERT_TRUE(customers.made && orders.made);
      testkit::TestDataDir dir(("ovdb_masterdetail_" + tag).c_str());
      textkit::WriteFile(dir.File("shop.obo"), Program(postgres ? "OrvanelPostgres" : own.Connect(), autoUpdate,
                                                       customers.name(), orders.name()));
      testkit::ProcessOutcome out;
      std::string seen = RunShop(
          dir,
          [](ShopForm& w) -> std::string {
            STEP(Shows(w, "Ann|apples"), "opened");
            STEP(formrun::TypeOver(w.itemBox, "apples2"), "typing apples2");
            STEP(Press(w, "Next order"), "the next order");
            STEP(Shows(w, "Ann|bread"), "the next order");
            STEP(formrun::TypeOver(w.itemBox, "bread2"), "typing bread2");
            STEP(Press(w, "Next customer"), "to Bob");
            STEP(Shows(w, "Bob|chalk"), "Bob's order");
            STEP(formrun::TypeOver(w.itemBox, "chalk2"), "typing chalk2");
            STEP(Press(w, "Next customer"), "to Cy");
            STEP(Shows(w, "Cy|dates"), "Cy's order");
            STEP(formrun::TypeOver(w.itemBox, "dates2"), "typing dates2");
            STEP(Press(w, "First customer"), "back to Ann");
            STEP(Shows(w, "Ann|apples2"), "Ann's orders again");
            return "";
          },
          &out);
      EXPECT_EQ(seen, "ok");
      EXPECT_TRUE(out.finished);
      EXPECT_TRUE(out.boxes.empty()) << textkit::Boxes(out);
      // Started again: every edit is shown.
      seen = RunShop(
          dir,
          [](ShopForm& w) -> std::string {
            STEP(Shows(w, "Ann|apples2"), "opened");
            STEP(Press(w, "Next order"), "the next order");
            STEP(Shows(w, "Ann|bread2"), "the next order");
            STEP(Press(w, "Next customer"), "to Bob");
            STEP(Shows(w, "Bob|chalk2"), "Bob's order");
            STEP(Press(w, "Next customer"), "to Cy");
            STEP(Shows(w, "Cy|dates2"), "Cy's order");
            return "";
          },
          &out);
      EXPECT_EQ(seen, "ok");
      EXPECT_TRUE(out.boxes.empty()) << textkit::Boxes(out);
      EXPECT_EQ("1|1|apples2;2|1|bread2;3|2|chalk2;4|3|dates2",
                peer.Rows("SELECT order_id, cust_id, item FROM " + orders.name() + " ORDER BY order_id"));
    }
  }
}

}  // namespace
