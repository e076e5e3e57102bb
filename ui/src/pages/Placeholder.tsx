import { Hourglass } from "lucide-react";
import { PageHeader } from "../components/ui/page-header";
import { EmptyState } from "../components/ui/empty-state";

// NOT YET BUILT: stands in for the screens of the areas that come later (members, groups,
// calendar, messages, fees, cash book, SEPA, donation receipts, documents, statistics,
// settings, backup). Each route already has its final path and title; the screen itself
// replaces this component when its area is done.
export function Placeholder({ title }: { title: string }) {
  return (
    <>
      <PageHeader title={title} />
      <EmptyState icon={Hourglass} title={title} description="Dieser Bereich folgt in Kürze." />
    </>
  );
}
