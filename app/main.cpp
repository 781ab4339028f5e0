/*
 * The program entry hands its arguments to QuillboxMain and returns its exit status.
 */
#include "app/quillboxmain.h"

int main(int argc, char** argv) {
    return QuillboxMain(argc, argv);
}
