// An object of each thread's own, kept from call to call: made on the
// thread's first use and destroyed when the thread ends.
//
// Not a thread_local object with a destructor: glibc allocates to register
// such a destructor on first use and ends the process when that allocation
// fails ("failed to register TLS destructor"). Here every failure is a
// std::bad_alloc, which the run reports as out of memory. The thread_local
// pointer needs no destructor; the key's destroys the object as the thread
// ends (the main thread's lasts until the process ends).
#pragma once

#include <pthread.h>

#include <memory>
#include <new>

namespace plix {

template <class T>
T& per_thread() {
    static const pthread_key_t key = [] {
        pthread_key_t k;
        if (::pthread_key_create(&k, [](void* object) { delete static_cast<T*>(object); }) != 0)
            throw std::bad_alloc();  // made again on the next call
        return k;
    }();
    thread_local T* mine = nullptr;
    if (!mine) {
        auto made = std::make_unique<T>();
        if (::pthread_setspecific(key, made.get()) != 0) throw std::bad_alloc();
        mine = made.release();
    }
    return *mine;
}

}  // namespace plix
