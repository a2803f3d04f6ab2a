#!/usr/bin/env python3
# The polynomial of angle.c and the two figures its error bound takes from it:
# a Remez fit of atan(v) ~ v + v z Q(z), z = v^2, for relative error on
# [0, tan(pi/8) (1 + 2^-40)], the error of the fit with its coefficients
# rounded to double (60 digits, 20,000 points and each extremum refined), and
# the running error bound of Q's evaluation in double. Needs mpmath
# (Debian: python3-mpmath). Prints the coefficients as angle.c has them.
import mpmath as mp

mp.mp.dps = 60
Count = 10  # coefficients of Q
End = mp.tan(mp.pi / 8) * (1 + mp.mpf(2) ** -40)
ZEnd = End * End
Eps = mp.mpf(2) ** -53


def Target(z):  # (atan(v) - v) / v^3
    v = mp.sqrt(z)
    return (mp.atan(v) - v) / v ** 3


def Weight(z):  # turns an error in Q into a relative error in atan
    v = mp.sqrt(z)
    return v ** 3 / mp.atan(v)


def Error(c, z):
    return Weight(z) * (mp.polyval(c[::-1], z) - Target(z))


def Grid(n):
    return [ZEnd * mp.mpf(i) / n for i in range(1, n + 1)]


def Remez():
    Points = [ZEnd * (1 - mp.cos(mp.pi * (i + 0.5) / (Count + 1))) / 2 for i in range(Count + 1)]
    for _ in range(12):
        M = mp.matrix(Count + 1, Count + 1)
        b = mp.matrix(Count + 1, 1)
        for i, z in enumerate(Points):
            for j in range(Count):
                M[i, j] = z ** j
            M[i, Count] = (-1) ** i / Weight(z)
            b[i] = Target(z)
        Solution = mp.lu_solve(M, b)
        c = [Solution[j] for j in range(Count)]
        Values = [(z, Error(c, z)) for z in Grid(3000)]
        Peaks = [Values[i] for i in range(len(Values))
                 if abs(Values[i][1]) >= abs(Values[max(i - 1, 0)][1])
                 and abs(Values[i][1]) >= abs(Values[min(i + 1, len(Values) - 1)][1])]
        Alternating = []
        for z, e in Peaks:
            if Alternating and mp.sign(e) == mp.sign(Alternating[-1][1]):
                if abs(e) > abs(Alternating[-1][1]):
                    Alternating[-1] = (z, e)
            else:
                Alternating.append((z, e))
        while len(Alternating) > Count + 1:
            Alternating.pop(0 if abs(Alternating[0][1]) < abs(Alternating[-1][1]) else -1)
        if len(Alternating) == Count + 1:
            Points = [z for z, _ in Alternating]
    return c


def MaxError(c):
    Points = Grid(20000)
    Values = [abs(Error(c, z)) for z in Points]
    Worst = max(Values)
    for i in range(1, len(Points) - 1):
        if Values[i] >= Values[i - 1] and Values[i] >= Values[i + 1]:
            try:
                z = mp.findroot(lambda y: mp.diff(lambda w: Error(c, w), y), Points[i])
                if Points[i - 1] <= z <= Points[i + 1]:
                    Worst = max(Worst, abs(Error(c, z)))
            except (ZeroDivisionError, ValueError):
                pass
    return Worst


def EvaluationBound(c):
    # |computed - exact| for Q evaluated by Estrin's scheme in double, as
    # angle.c does, each value bounded by its absolute terms at the interval's
    # end (every bound grows with z), divided by the smallest |Q| on the
    # interval (at its end: Q is -1/3 + z/5 - ...). A value is a pair (bound on
    # its size, bound on its error); each operation adds eps of its result.
    def Exact(v):
        return (abs(v), mp.mpf(0))

    def Product(x, y):
        Error = x[0] * y[1] + y[0] * x[1] + x[1] * y[1]
        return (x[0] * y[0] + Error, Error + Eps * (x[0] * y[0] + Error))

    def Sum(x, y):
        Error = x[1] + y[1]
        return (x[0] + y[0] + Error, Error + Eps * (x[0] + y[0] + Error))

    z = Exact(ZEnd)
    z2 = Product(z, z)
    z4 = Product(z2, z2)
    z8 = Product(z4, z4)
    Pairs = [Sum(Exact(c[i]), Product(Exact(c[i + 1]), z)) for i in range(0, Count, 2)]
    Q = Sum(Sum(Sum(Pairs[0], Product(z2, Pairs[1])), Product(z4, Sum(Pairs[2], Product(z2, Pairs[3])))),
            Product(z8, Pairs[4]))
    return Q[1] / abs(mp.polyval(c[::-1], ZEnd))


Exact = Remez()
Rounded = [mp.mpf(float(x)) for x in Exact]
print("fit with double coefficients: relative error 2^%s" % mp.nstr(mp.log(MaxError(Rounded), 2), 5))
print("Estrin's scheme, relative to min |Q|: %s eps" % mp.nstr(EvaluationBound(Rounded) / Eps, 4))
print("max |z Q(z)|: %s; max v / atan(v): %s" % (mp.nstr(ZEnd * abs(mp.polyval(Rounded[::-1], ZEnd)), 4),
                                               mp.nstr(End / mp.atan(End), 6)))
Derivative = sum(j * abs(Rounded[j]) * ZEnd ** (j - 1) for j in range(1, Count))
print("max |Q'| z / min |Q|: %s" % mp.nstr(Derivative * ZEnd / abs(mp.polyval(Rounded[::-1], ZEnd)), 4))
print(", ".join("%.17g" % float(x) for x in Exact))
