// Static methods that the Java bridge's tests call inside the test process.
package vak.bridgetest;

import java.lang.management.GarbageCollectorMXBean;
import java.lang.management.ManagementFactory;

public final class Calls {
  private Calls() {}

  public static String join(String a, String b) {
    return a + "+" + b;
  }

  public static String types(short s, int i, double d) {
    return s + "/" + i + "/" + d;
  }

  public static int twice(int i) {
    return 2 * i;
  }

  public static short negate(short s) {
    return (short) -s;
  }

  public static double half(double d) {
    return d / 2;
  }

  public static String nothing(String a) {
    return null;
  }

  public static int fail(String why) {
    throw new IllegalStateException(why);
  }

  // The collections run so far, of every collector.
  public static int collections() {
    long n = 0;
    for (GarbageCollectorMXBean gc : ManagementFactory.getGarbageCollectorMXBeans()) n += Math.max(0, gc.getCollectionCount());
    return (int) n;
  }

  // A system property of the VM, "" when unset.
  public static String property(String name) {
    return System.getProperty(name, "");
  }
}
