/* Runs the marker library's known-answer check, as a program that copied the
 * library would in its own tests: exit status 0 if this build passes it. */
#include <pathwick/marker.h>

#include <stdio.h>

int main(void)
{
    const int passed = pw_marker_self_test();
    puts(passed ? "self-test: passed" : "self-test: failed");
    return passed ? 0 : 1;
}
