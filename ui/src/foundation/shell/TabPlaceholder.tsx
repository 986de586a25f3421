import type { TabScreenProps } from "./tabScreen";

/** The screen of a tab whose work has not been built yet: it shows the tab's label only. */
export function TabPlaceholder({ label }: Pick<TabScreenProps, "label">) {
  return (
    <section className="tab-placeholder" aria-label={label}>
      <h2>{label}</h2>
    </section>
  );
}
