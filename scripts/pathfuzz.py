#!/usr/bin/env python3
# A random Basic program for comparing typed code with trees (scripts/pathfuzz.sh): groups
# of small Subs and Functions (by-reference and value parameters of three types, Statics,
# members, Exit, recursion on a counter, Strings, Currency and arrays among them, and small
# ones keeping a Static or only computing numbers, whose calls are compiled in place) called from a
# loop of a test Function, as statements and in expressions, directly, through Me and
# through an object variable, given locals, members, an embedded object's members,
# elements of a one- and a two-dimensional array, whole arrays and expressions; Ifs,
# Select Case, the Do and While loops, For loops with steps, For Each and the Exits; IIf,
# powers and the math functions, text comparisons. Each
# test catches any error and then shows its locals, the members and the arrays, so that a
# difference in what an error left behind shows too. Main prints every test's line.
# Usage: pathfuzz.py SEED [--case] > program.bas
import random
import sys

TYPES = ["Long", "Long", "Integer", "Double", "Single", "Currency"]

class Gen:
    def __init__(self, rnd):
        self.r = rnd
        self.out = []
        self.procs = []  # (name, isFunc, params[(name, byref, type)], rtype)
        self.objvar = None
        self.counters = []  # For counters free here (each loop takes one)
        self.arrays = []  # procedures taking an array (name, element type)
        self.svars = []   # String variables readable here
        self.slvals = []  # and assignable
        self.inTest = False  # generating a test Function (its arrays are there)
        self.case = False  # a case for pathfuzz.sh --alloc
        self.inEach = False  # inside a For Each (its variable taken)

    def sexpr(self, vars, depth=0):
        r = self.r
        if depth > 2 or r.random() < 0.3:
            if self.svars and r.random() < 0.7:
                return r.choice(self.svars)
            return r.choice(['""', '"a"', '"ab"', '"xyz"', '"Hello"', '"b a"'])
        k = r.random()
        a = self.sexpr(vars, depth + 1)
        n = self.expr(vars, "Long", 2)
        if k < 0.35:
            return "(%s & %s)" % (a, self.sexpr(vars, depth + 1))
        if k < 0.45:
            return "Mid$(%s, %s, %s)" % (a, n, self.expr(vars, "Long", 2))
        if k < 0.5:
            return "Mid(%s, %s)" % (a, n)
        if k < 0.6:
            return "%s(%s, %s)" % (r.choice(["Left$", "Right$", "Left", "Right"]), a, n)
        if k < 0.7:
            return "%s(%s)" % (r.choice(["UCase$", "LCase$", "Trim", "UCase"]), a)
        if k < 0.8:
            return "Chr$(65 + %s)" % n
        if k < 0.83:
            return "Str(%s)" % n
        if k < 0.85:
            m = self.expr(vars, r.choice(["Long", "Integer", "Double", "Single"]), 2)
            return "%s(%s)" % (r.choice(["Hex", "Oct", "Hex$"]), m)
        if k < 0.95 and self.sfuncs():
            return self.scallExpr(vars, depth)
        return "(%s & %s)" % (a, n)

    def sfuncs(self):
        return [p for p in self.procs if p[1] and p[3] == "String"]

    def scallExpr(self, vars, depth):
        name, _, params, _ = self.r.choice(self.sfuncs())
        args = [self.sexpr(vars, depth + 1) if p[2] == "String" else self.expr(vars, p[2], depth + 1) for p in params]
        return "%s(%s)" % (name, ", ".join(args))

    def const(self, t):
        if t in ("Double", "Single", "Currency"):
            return self.r.choice(["0.5", "1.5", "2", "3.25", "-1.5", "10"])
        return str(self.r.choice([0, 1, 2, 3, 5, 7, 10, -1, -3, 2, 4, 100, 1000, 30000]))

    def expr(self, vars, t, depth=0):
        r = self.r
        if depth > 2 or r.random() < 0.35:
            if vars and r.random() < 0.75:
                return r.choice(vars)
            return self.const(t)
        k = r.random()
        a = self.expr(vars, t, depth + 1)
        b = self.expr(vars, t, depth + 1)
        if k < 0.6:
            return "(%s %s %s)" % (a, r.choice(["+", "-", "*", "+", "-"]), b)
        if k < 0.7:
            return "(%s %s %s)" % (a, r.choice(["\\", "Mod"]), b)
        if k < 0.8 and self.funcs():
            return self.callExpr(vars, depth)
        if k < 0.85:
            if self.svars and r.random() < 0.5:
                sv = self.sexpr(vars, 2)
                return r.choice(["Len(%s)" % sv, "InStr(%s, \"a\")" % sv, "InStr(%s, %s, \"b\")" % (a, sv),
                                 "Asc(%s)" % sv, "Val(%s)" % sv])
            return "%s(%s)" % (r.choice(["Abs", "Int", "Fix", "CLng", "Sgn"]), a)
        if k < 0.9:
            return "(%s %s %s)" % (a, r.choice(["/", "And", "Or", "Xor"]), b)
        if k < 0.93:
            return "IIf(%s, %s, %s)" % (self.cond(vars), a, b)
        if k < 0.96:
            return r.choice(["(%s ^ 2)" % a, "Sqr(Abs(%s))" % a, "Sin(%s)" % a, "(%s ^ 0.5)" % a])
        if k < 0.98 and self.inTest:
            return r.choice(["UBound(arr)", "LBound(m2, 2)", "UBound(m2, 1)", "UBound(dd)"])
        return "(%s %s %s)" % (a, r.choice(["<", ">", "=", "<>"]), b)

    def funcs(self):
        return [p for p in self.procs if p[1] and p[3] != "String"]

    def argFor(self, vars, lvals, byref, t):
        r = self.r
        if t == "String":
            if byref and self.slvals and r.random() < 0.7:
                return r.choice(self.slvals)
            return self.sexpr(vars, 1)
        if byref and lvals and r.random() < 0.7:
            return r.choice(lvals)
        return self.expr(vars, t, 2)

    def callExpr(self, vars, depth):
        name, _, params, _ = self.r.choice(self.funcs())
        args = [self.sexpr(vars, depth + 1) if p[2] == "String" else self.expr(vars, p[2], depth + 1) for p in params]
        via = self.r.choice(["", "", "Me.", self.objvar + "."]) if self.objvar else ""
        return "%s%s(%s)" % (via, name, ", ".join(args))

    @staticmethod
    def statementArgs(args):
        # A call statement's arguments: a first one in parentheses would be taken alone.
        if args and args[0].startswith("("):
            args = ["0 + " + args[0]] + args[1:]
        return args

    def cond(self, vars):
        if self.svars and self.r.random() < 0.15:
            return "%s %s %s" % (self.r.choice(self.svars), self.r.choice(["<", ">", "=", "<>"]), self.sexpr(vars, 2))
        return "%s %s %s" % (self.r.choice(vars), self.r.choice(["<", ">", "=", "<>", "<=", ">="]),
                             self.expr(vars, "Long", 2))

    def stmts(self, vars, lvals, n, indent, allowCalls=True, loopVar=None):
        r = self.r
        lines = []
        for _ in range(n):
            k = r.random()
            if k < 0.15 and self.slvals:
                # (Lengths kept short: a string doubled in nested loops only runs out of memory.)
                sv = r.choice(self.slvals)
                if r.random() < 0.5:
                    lines.append("%sIf Len(%s) < 60 Then %s = %s" % (indent, sv, sv, self.sexpr(vars)))
                else:
                    lines.append("%s%s = Left$(%s, 60)" % (indent, sv, self.sexpr(vars)))
            elif k < 0.45 and lvals:
                lines.append("%s%s = %s" % (indent, r.choice(lvals), self.expr(vars, "Long")))
            elif k < 0.6 and len(indent) < 7:
                inner = self.stmts(vars, lvals, r.randint(1, 2), indent + " ", allowCalls)
                other = self.stmts(vars, lvals, r.randint(0, 2), indent + " ", allowCalls)
                lines.append("%sIf %s Then" % (indent, self.cond(vars)))
                lines += inner
                if other:
                    lines.append("%sElse" % indent)
                    lines += other
                lines.append("%sEnd If" % indent)
            elif k < 0.85 and allowCalls and self.procs:
                name, isFunc, params, _ = r.choice(self.procs)
                args = [self.argFor(vars, lvals, p[1], p[2]) for p in params]
                rt = [p for p in self.procs if p[0] == name][0][3]
                if isFunc and rt == "String" and self.slvals and r.random() < 0.6:
                    lines.append("%s%s = Left$(%s(%s), 60)" % (indent, r.choice(self.slvals), name, ", ".join(args)))
                elif isFunc and rt != "String" and lvals and r.random() < 0.6:
                    lines.append("%s%s = %s(%s)" % (indent, r.choice(lvals), name, ", ".join(args)))
                else:
                    args = self.statementArgs(args)
                    via = r.choice(["", "", "Me.", self.objvar + "."]) if self.objvar else r.choice(["", "", "Me."])
                    lines.append("%s%s%s %s" % (indent, via, name, ", ".join(args)))
            elif k < 0.9 and lvals and indent.count(" ") < 5:
                v = r.choice(lvals)
                lines.append("%sSelect Case %s" % (indent, r.choice(vars)))
                lines.append("%sCase %s" % (indent, self.const("Long")))
                lines += self.stmts(vars, lvals, 1, indent + " ", allowCalls)
                lines.append("%sCase %s To %s" % (indent, self.const("Long"), self.const("Long")))
                lines += self.stmts(vars, lvals, 1, indent + " ", allowCalls)
                lines.append("%sCase Else" % indent)
                lines.append("%s %s = %s - 1" % (indent, v, v))
                lines.append("%sEnd Select" % indent)
            elif k < 0.95 and lvals and indent.count(" ") < 5:
                v = r.choice(lvals)
                # (A lower bound too: from far below, nested loops only time out.)
                lines.append("%sDo While %s < %s And %s > -200" % (indent, v, self.const("Long"), v))
                lines.append("%s %s = %s + %s" % (indent, v, v, r.choice(["1", "2", "7"])))
                lines += self.stmts(vars, [x for x in lvals if x != v], r.randint(0, 1), indent + " ", allowCalls)
                lines.append("%sLoop" % indent)
            elif k < 0.955 and lvals and indent.count(" ") < 5:
                # The other loops: Loop Until, While/Wend, Exit Do, and For Each over the
                # test's Long array.
                v = r.choice(lvals)
                kind = r.choice(["until", "wend", "exit", "each"] if self.inTest and not self.inEach else ["until", "wend", "exit"])
                inner = [x for x in lvals if x != v]
                if kind == "until":
                    lines.append("%sDo" % indent)
                    lines.append("%s %s = %s + %s" % (indent, v, v, r.choice(["1", "3"])))
                    lines += self.stmts(vars, inner, r.randint(0, 1), indent + " ", allowCalls)
                    lines.append("%sLoop Until %s >= %s Or %s < -200" % (indent, v, self.const("Long"), v))
                elif kind == "wend":
                    lines.append("%sWhile %s < %s And %s > -200" % (indent, v, self.const("Long"), v))
                    lines.append("%s %s = %s + 2" % (indent, v, v))
                    lines += self.stmts(vars, inner, r.randint(0, 1), indent + " ", allowCalls)
                    lines.append("%sWend" % indent)
                elif kind == "exit":
                    lines.append("%sDo While %s < 500" % (indent, v))
                    lines.append("%s %s = %s + %s" % (indent, v, v, r.choice(["1", "5"])))
                    lines.append("%s If %s Then Exit Do" % (indent, self.cond(vars)))
                    lines += self.stmts(vars, inner, r.randint(0, 1), indent + " ", allowCalls)
                    lines.append("%s If %s < -200 Then Exit Do" % (indent, v))
                    lines.append("%sLoop" % indent)
                else:
                    self.inEach = True
                    lines.append("%sFor Each fe In arr" % indent)
                    lines += self.stmts(vars + ["fe"], lvals, r.randint(1, 2), indent + " ", allowCalls)
                    if r.random() < 0.3:
                        lines.append("%s If fe > %s Then Exit For" % (indent, self.const("Long")))
                    lines.append("%sNext fe" % indent)
                    self.inEach = False
            elif k < 0.97 and lvals and indent.count(" ") < 5 and self.counters:
                v = self.counters.pop()
                # (Bounds kept small: nested loops of thousands would only time out on both sides.)
                lines.append("%sFor %s = (%s) Mod 7 To %s Step %s" % (indent, v, self.expr(vars, "Long", 2), r.choice(["-2", "0", "1", "3", "8"]),
                                                             r.choice(["1", "2", "-1", "-2", "3"])))
                lines += self.stmts(vars, lvals, r.randint(1, 2), indent + " ", allowCalls)
                lines.append("%sNext %s" % (indent, v))
                self.counters.append(v)
            elif lvals:
                v = r.choice(lvals)
                lines.append("%s%s = %s + %s" % (indent, v, v, self.const("Long")))
        return lines

    def proc(self, idx, members):
        r = self.r
        isFunc = r.random() < 0.5
        name = ("F%d" if isFunc else "S%d") % idx
        params = []
        texts = r.random() < 0.4
        for i in range(r.randint(1, 3)):
            params.append(("p%d" % i, r.random() < 0.65, "String" if texts and r.random() < 0.5 else r.choice(TYPES)))
        rtype = "String" if texts and r.random() < 0.6 else r.choice(TYPES)
        locals_ = ["q%d" % i for i in range(r.randint(0, 2))]
        statics = ["st%d" % i for i in range(1 if r.random() < 0.3 else 0)]
        head = ", ".join(("" if p[1] else "ByVal ") + "%s As %s" % (p[0], p[2]) for p in params)
        lines = ["%s %s(%s)%s" % ("Function" if isFunc else "Sub", name, head, (" As " + rtype) if isFunc else "")]
        for q in locals_:
            lines.append(" Dim %s As %s" % (q, r.choice(TYPES)))
        for s in statics:
            lines.append(" Static %s As Long" % s)
        vars = [p[0] for p in params if p[2] != "String"] + locals_ + statics + members
        lvals = list(vars)
        self.svars = [p[0] for p in params if p[2] == "String"] + (["gs"] if texts else [])
        if texts and r.random() < 0.5:
            lines.append(" Dim u As String")
            self.svars.append("u")
        if isFunc and rtype == "String":
            self.svars.append(name)
        self.slvals = list(self.svars)
        self.counters = []
        if r.random() < 0.4:
            lines.append(" Dim m As Long")
            self.counters = ["m"]
        recursive = r.random() < 0.2 and params[0][2] not in ("Double", "String")
        body = self.stmts(vars, lvals, r.randint(1, 5), " ", allowCalls=True)
        if recursive:
            p0 = params[0][0]
            args = ["%s - 1" % p0] + [self.argFor(vars, lvals, p[1], p[2]) for p in params[1:]]
            call = "%s(%s)" % (name, ", ".join(args))
            if isFunc and rtype == "String":
                body = [" If %s > 0 And %s < 6 Then" % (p0, p0), "  %s = %s & %s" % (name, call, p0), " End If"] + body
            elif isFunc:
                body = [" If %s > 0 And %s < 6 Then" % (p0, p0), "  %s = %s + %s" % (name, call, r.choice(vars)), " End If"] + body
            else:
                body = [" If %s > 0 And %s < 6 Then" % (p0, p0), "  %s %s" % (name, ", ".join(args)), " End If"] + body
        if r.random() < 0.3:
            body.insert(r.choice([0, len(body)]), " If %s Then Exit %s" % (self.cond(vars), "Function" if isFunc else "Sub"))
        if isFunc and rtype == "String":
            body.append(" %s = %s & %s" % (name, name, self.sexpr(vars)))
        elif isFunc:
            body.append(" %s = %s + %s" % (name, name, self.expr(vars, rtype)))
        lines += body
        lines.append("End Function" if isFunc else "End Sub")
        self.procs.append((name, isFunc, params, rtype))
        return lines

    def staticProc(self, idx):
        # A small Function or Sub keeping a Static, its body only assignments and an If (the
        # shape compiled in place of its calls), called as the others are.
        r = self.r
        isFunc = r.random() < 0.6
        name = ("C%d" if isFunc else "D%d") % idx
        t = r.choice(["Long", "Long", "Integer", "Double", "Single"])
        p = ("k", not isFunc, "Long")
        lines = ["%s %s(%sk As Long)%s" % ("Function" if isFunc else "Sub", name, "" if p[1] else "ByVal ",
                                           " As Long" if isFunc else ""),
                 " Static c As %s" % t]
        saved, self.svars = self.svars, []
        vars = ["k", "c"]
        if r.random() < 0.5:
            lines += [" If %s Then" % self.cond(vars), "  c = %s" % self.expr(vars, t, 1), " Else",
                      "  c = c + %s" % r.choice(["1", "2", "3"]), " End If"]
        else:
            lines.append(" c = %s" % self.expr(vars, t, 1))
        if isFunc:
            lines.append(" %s = c + %s" % (name, self.expr(vars, "Long", 2)))  # (the Static shows)
        else:
            lines.append(" k = c + %s" % self.expr(vars, "Long", 2))
        lines.append("End Function" if isFunc else "End Sub")
        self.svars = saved
        self.procs.append((name, isFunc, [p], "Long"))
        return lines

    def numProc(self, idx, members):
        # A small Sub or Function of numbers only (the shape compiled in place of its calls):
        # a few assignments and perhaps an If, over Long and Double parameters by reference
        # and by value, a local and the members, products summed after they are stored.
        r = self.r
        isFunc = r.random() < 0.5
        name = ("N%d" if isFunc else "M%d") % idx
        params = [("k%d" % i, r.random() < 0.7, r.choice(["Long", "Double", "Long"])) for i in range(r.randint(1, 3))]
        head = ", ".join(("" if p[1] else "ByVal ") + "%s As %s" % (p[0], p[2]) for p in params)
        lines = ["%s %s(%s)%s" % ("Function" if isFunc else "Sub", name, head, " As Double" if isFunc else "")]
        saved, self.svars = self.svars, []
        vars = [p[0] for p in params] + members
        if r.random() < 0.5:
            lines.append(" Dim z As %s" % r.choice(["Double", "Long"]))
            vars.append("z")
        targets = [v for v in vars if v not in ("g1",)]
        for _ in range(r.randint(1, 3)):
            v = r.choice(targets)
            if r.random() < 0.25:
                lines += [" If %s Then" % self.cond(vars), "  %s = %s" % (v, self.expr(vars, "Double", 1)), " Else",
                          "  %s = %s * %s + %s" % (v, r.choice(vars), self.const("Double"), r.choice(vars)), " End If"]
            elif r.random() < 0.5:
                lines.append(" %s = %s * %s" % (v, self.expr(vars, "Double", 2), self.expr(vars, "Double", 2)))
                w = r.choice(targets)
                lines.append(" %s = %s + %s" % (w, v, self.expr(vars, "Double", 2)))
            else:
                lines.append(" %s = %s" % (v, self.expr(vars, "Double", 1)))
        if isFunc:
            lines.append(" %s = %s" % (name, self.expr(vars, "Double", 1)))
        lines.append("End Function" if isFunc else "End Sub")
        self.svars = saved
        self.procs.append((name, isFunc, params, "Double"))
        return lines

    def arrayProc(self, idx, members):
        # A Sub or Function given a whole array by reference: reads, writes and bounds.
        r = self.r
        name = "A%d" % idx
        isFunc = r.random() < 0.5
        t = r.choice(["Long", "Double"])
        lines = ["%s %s(v() As %s, ByVal n As Long)%s" % ("Function" if isFunc else "Sub", name, t, " As Long" if isFunc else ""),
                 " Dim k As Long"]
        lines.append(" For k = LBound(v) To UBound(v)")
        lines.append("  v(k) = v(k) %s n" % r.choice(["+", "*", "-"]))
        if r.random() < 0.4:
            lines.append("  If v(k) > %s Then Exit For" % self.const("Long"))
        lines.append(" Next k")
        if r.random() < 0.3:
            lines.append(" v(n) = 1")  # may be out of range
        if isFunc:
            lines.append(" %s = UBound(v) - LBound(v) + v(LBound(v))" % name)
        lines.append("End Function" if isFunc else "End Sub")
        self.arrays.append((name, isFunc, t))
        return lines

    def catch(self):
        # A test run with allocations failing (pathfuzz.sh --alloc) lets that error go on: only
        # the program's own errors are caught.
        if self.case:
            return [" Catch OutOfMemory", "  Throw OutOfMemory", " Catch"]
        return [" Catch"]

    def test(self, idx, members):
        r = self.r
        lines = ["Function T%d() As String" % idx]
        locs = ["a", "b", "c", "d"]
        lines.append(" Dim a As Long, b As Integer, c As Double, d As Long, i As Long, s As String, o As Object")
        self.objvar = "o"
        lines.append(" Dim arr(1 To 4) As Long, m2(1 To 3, 0 To 2) As Double, j As Long, dd(0 To 2) As Double, fe As Long")
        lines.append(" For i = 1 To 3: For j = 0 To 2: m2(i, j) = i * 10 + j: Next j: Next i")
        lines.insert(len(lines) - 1, " Dim w1 As String, w2 As String, sa(1 To 3) As String, k As Long, f As Single, cy As Currency")
        lines.append(" Set o = Me")
        lines.append(" Acc.x = 2: Acc.y = 0.5")
        lines.append(" w1 = %s: w2 = \"xy\": gs = \"g\": sa(1) = \"p\": sa(2) = \"\": sa(3) = \"abc\"" % r.choice(['"Hello"', '""', '"ab"']))
        self.svars = ["w1", "w2", "gs", "sa(2)", "sa((i Mod 3) + 1)"]
        self.counters = ["j", "k"]
        self.slvals = list(self.svars)
        lines.append(" a = %s: b = %s: c = %s: d = %s" % (self.const("Long"), self.const("Integer"), self.const("Double"), self.const("Long")))
        for m in members:
            lines.append(" %s = %s" % (m, self.const("Long")))
        lines.append(" For i = 1 To 4: arr(i) = i * 3: Next i")
        lines.append(" Try")
        lines.append("  For i = 1 To %d" % r.choice([1, 2, 3, 5, 20, 50]))
        elems = ["arr(%d)" % r.randint(1, 4), "arr((i Mod 4) + 1)", "m2((i Mod 3) + 1, %d)" % r.randint(0, 2), "m2(%d, i Mod 4)" % r.randint(1, 3)]
        vars = locs + ["i", "f", "cy", "dd(1)"] + members + elems + ["Me.g0", "o.g1", "Acc.x", "Acc.y"]
        lvals = locs + ["f", "cy", "dd(1)"] + members + elems + ["Me.g0", "o.g1", "Acc.x", "Acc.y"]
        self.inTest = True
        body = self.stmts(vars, lvals, r.randint(2, 6), "   ")
        self.inTest = False
        for name, isFunc, t in self.arrays:
            a = "arr" if t == "Long" else "dd"
            call = "%s(%s, %s)" % (name, a, self.expr(vars, "Long", 2))
            body.insert(r.choice([0, len(body)]), ("   d = " + call) if isFunc else ("   " + call.replace("(", " ", 1)[:-1]))
        for name, isFunc, _, _ in [p for p in self.procs if p[0][0] in "CD"]:
            # A Static's Function where its write must wait for what follows (an overflow, an
            # element), and its Sub on a held local.
            if isFunc:
                body.append(r.choice(["   If %s(i) > %s Then a = a + 1" % (name, self.expr(vars, "Long", 1)),
                                      "   d = %s(i) * %s" % (name, r.choice(["1000", "100000000", "i"])),
                                      "   a = %s(i)" % name,
                                      "   d = d + IIf(i Mod 2 = 0, %s(i), 0)" % name,
                                      "   a = (%s(i) Mod 6) + 1" % name]))
            else:
                body.append("   %s d" % name)
        for name, isFunc, params, _ in [p for p in self.procs if p[0][0] in "MN"]:
            # The numbers' procedures given the held locals of their parameters' types (the
            # copies written back after a body compiled in place), or expressions.
            args = []
            for p in params:
                if r.random() < 0.8:
                    args.append(r.choice(["c"] if p[2] == "Double" else ["a", "d"]))
                else:
                    args.append(self.expr(vars, p[2], 2))
            if isFunc:
                body.append("   c = %s(%s) + %s" % (name, ", ".join(args), r.choice(["0", "c", "1.5"])))
            else:
                body.append("   %s %s" % (name, ", ".join(self.statementArgs(args))))
        lines += body
        if r.random() < 0.3:
            lines.append("   If %s Then Exit For" % self.cond(vars))
        lines.append("  Next i")
        lines += self.catch()
        lines.append("  s = \"E \"")
        lines.append(" End Try")
        # (What the Statics hold after the loop: a call made twice where it ran again shows.)
        # (Caught too: an error there would end the program.)
        for name, isFunc, _, _ in [p for p in self.procs if p[0][0] == "C"]:
            lines += [" Try", "  s = s & %s(0) & \" \"" % name] + self.catch() + ["  s = s & \"E \"", " End Try"]
        lines.append(" T%d = s & a & \" \" & b & \" \" & c & \" \" & d & \" \" & %s & \" \" & arr(1) & \" \" & arr(2) & \" \" & arr(3) & \" \" & arr(4) & \" \" & m2(1, 0) & \" \" & m2(2, 1) & \" \" & m2(3, 2) & \" \" & Acc.x & \" \" & Acc.y & \"|\" & w1 & \"|\" & w2 & \"|\" & gs & \"|\" & sa(1) & \"|\" & sa(2) & \"|\" & sa(3) & \"|\" & f & \" \" & cy & \" \" & dd(0) & \" \" & dd(1) & \" \" & dd(2)" %
                     (idx, " & \" \" & ".join(members) if members else "\"\""))
        lines.append("End Function")
        return lines

def program(seed, ntests=12, case=False):
    r = random.Random(seed)
    g = Gen(r)
    g.case = case
    out = []
    members = ["g0", "g1"]
    out.append("Dim g0 As Long, g1 As Long, gs As String")
    out += ["Type Acc", " Dim x As Long", " Dim y As Double", "End Type"]
    for t in range(ntests):
        g.procs = []
        g.arrays = []
        for k in range(r.randint(1, 3)):
            out += g.proc(t * 10 + k, members)
        if r.random() < 0.4:
            out += g.arrayProc(t * 10 + 9, members)
        if r.random() < 0.5:
            out += g.staticProc(t * 10 + 8)
        if r.random() < 0.5:
            out += g.numProc(t * 10 + 7, members)
        out += g.test(t, members)
        g.objvar = None
    out.append("Function Main() As Long")
    for t in range(ntests):
        out.append(" Print T%d()" % t)
    out.append("End Function")
    return "\n".join(out) + "\n"

if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[2] == "--case":
        # One test as a case of basicrun -check (T0; its expectation added by the caller).
        text = program(int(sys.argv[1]), ntests=1, case=True)
        sys.stdout.write(text[:text.index("Function Main()")])
    else:
        sys.stdout.write(program(int(sys.argv[1])))
