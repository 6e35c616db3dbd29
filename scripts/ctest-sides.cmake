# Splits a test selection into the five groups that scripts/session.sh's ov_ctest_sides
# runs: cmake -DJSON=<ctest --show-only=json-v1 output> -DOUT=<folder> -P ctest-sides.cmake
# writes <folder>/display.tests, serial.tests, late.tests, plain.tests and alone.tests,
# each a ctest -R expression (or empty: no test).
#
# - display: the tests labelled gui. They share one X display, and those that send real
#   input run alone among them (RUN_SERIAL, within this ctest only).
# - serial: the gui tests that must run alone (RUN_SERIAL) and share no lock or fixture
#   with a test that need not. They run one after another on a second display with a
#   prefix of their own, beside the other sides, so that running alone no longer means
#   holding every other test up. Only with -DSECOND_DISPLAY=1 (ov_ctest_sides passes it
#   unless OV_SECOND_DISPLAY=0); without it they run alone on the display side. They
#   still share the data sources' files outside the prefix with the tests beside them,
#   so every test keeps to tables of its own.
# - late: some of those, run one after another on the first display once its own tests
#   are done. One display's worth of lone tests is the lane's longest chain: the tests
#   below (five programs run as processes, about 60 s emulated, then the record browser,
#   the markup text and the transfer tests, 13-37 s, 13-19 s and 29-33 s; none of the
#   developer tools) move part of it onto the first display's idle end, where no other
#   test runs beside them. On a quiet machine with only the five moved, the second
#   display's chain took 404 s, the first display's 261 s and then the five 60 s; with
#   the browser and the markup text moved too, 377-419 s against 256-281 s and 83-89 s.
# - plain: the rest. They run in a second ctest beside the display's: they open no window.
# - alone: tests that must run with nothing else at all, run after both: a RUN_SERIAL test
#   that is not labelled gui (it rewrites state every program of the prefix reads, such
#   as the locale or a data source's settings), or one whose group (below) holds a test
#   that is not labelled gui.
# Tests that share a RESOURCE_LOCK or a fixture form one group, and a group stays on one
# side: a lock or a fixture set-up only holds within one ctest run. A group with a test
# labelled gui goes to the display side.
cmake_minimum_required(VERSION 3.19)
file(READ "${JSON}" json)
string(JSON count LENGTH "${json}" tests)
math(EXPR last "${count} - 1")

# JSON array text -> cmake list.
function(json_list out text)
  set(items)
  string(JSON n ERROR_VARIABLE err LENGTH "${text}")
  if(NOT err AND n GREATER 0)
    math(EXPR top "${n} - 1")
    foreach(k RANGE ${top})
      string(JSON item GET "${text}" ${k})
      list(APPEND items "${item}")
    endforeach()
  endif()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

set(late_tests ovapp_process_test ovrun_textsource_test ovrun_form_test ovcdlg_run_test
               ovgui2_korvoedit_test oviui2_recordbrowser_test
               oviui2_markup_text_test oviui1_xferdata_test)

set(names)
foreach(i RANGE ${last})
  string(JSON test GET "${json}" tests ${i})
  string(JSON name GET "${test}" name)
  string(JSON props ERROR_VARIABLE err GET "${test}" properties)
  set(gui OFF)
  set(serial OFF)
  set(disabled OFF)
  set(keys)
  if(NOT err)
    string(JSON np LENGTH "${props}")
    math(EXPR ptop "${np} - 1")
    foreach(j RANGE ${ptop})
      string(JSON pname GET "${props}" ${j} name)
      string(JSON ptype TYPE "${props}" ${j} value)
      if(ptype STREQUAL "ARRAY")
        string(JSON pvalue GET "${props}" ${j} value)
        json_list(values "${pvalue}")
      else()
        string(JSON values GET "${props}" ${j} value)
      endif()
      if(pname STREQUAL "LABELS" AND "gui" IN_LIST values)
        set(gui ON)
      elseif(pname STREQUAL "RUN_SERIAL" AND values)
        set(serial ON)
      elseif(pname STREQUAL "DISABLED" AND values)
        set(disabled ON)
      elseif(pname STREQUAL "RESOURCE_LOCK")
        foreach(v ${values})
          list(APPEND keys "lock_${v}")
        endforeach()
      elseif(pname MATCHES "^FIXTURES_(SETUP|CLEANUP|REQUIRED)$")
        foreach(v ${values})
          list(APPEND keys "fixture_${v}")
        endforeach()
      endif()
    endforeach()
  endif()
  if(disabled)
    continue()
  endif()
  list(APPEND names ${name})
  set(gui_${name} ${gui})
  set(serial_${name} ${serial})
  set(group_${name} ${name})
  set(keys_${name} ${keys})
endforeach()

# Groups: a test takes the group of the first test that named one of its keys; a key met
# again in another group merges that group into this one.
foreach(name ${names})
  foreach(key ${keys_${name}})
    if(DEFINED owner_${key})
      set(from ${group_${name}})
      set(to ${group_${owner_${key}}})
      if(NOT from STREQUAL to)
        foreach(other ${names})
          if(group_${other} STREQUAL from)
            set(group_${other} ${to})
          endif()
        endforeach()
      endif()
    else()
      set(owner_${key} ${name})
    endif()
  endforeach()
endforeach()
foreach(name ${names})
  set(g ${group_${name}})
  if(gui_${name})
    set(group_gui_${g} ON)
  else()
    set(group_plain_${g} ON)
  endif()
  if(NOT gui_${name} OR NOT serial_${name})
    set(group_shared_${g} ON)
  endif()
endforeach()

set(display)
set(serial)
set(late)
set(plain)
set(alone)
foreach(name ${names})
  set(g ${group_${name}})
  if(serial_${name} AND (NOT gui_${name} OR group_plain_${g}))
    list(APPEND alone ${name})
  elseif(SECOND_DISPLAY AND NOT group_shared_${g} AND name IN_LIST late_tests)
    list(APPEND late ${name})
  elseif(SECOND_DISPLAY AND NOT group_shared_${g})
    list(APPEND serial ${name})
  elseif(group_gui_${g})
    list(APPEND display ${name})
  else()
    list(APPEND plain ${name})
  endif()
endforeach()

foreach(side display serial late plain alone)
  set(expr "")
  if(${side})
    list(JOIN ${side} "|" joined)
    set(expr "^(${joined})$")
  endif()
  file(WRITE "${OUT}/${side}.tests" "${expr}")
  list(LENGTH ${side} n)
  message(STATUS "${side}: ${n}")
endforeach()
