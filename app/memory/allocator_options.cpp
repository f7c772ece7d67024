// jemalloc reads its options from this variable of the program when it starts.
// Transparent huge pages: the opening of a book takes tens of megabytes in small
// pieces on several threads, and on a virtual machine every 4 KB page touched for
// the first time is dear; with huge pages one fault brings in 2 MB.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:auto";
}
